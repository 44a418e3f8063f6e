#pragma once

// The terminal front end's exit statuses.
namespace kvn::cli {

constexpr int kExitBadInput = 2;
// The tool said it succeeded, but there is no Korvane.app in the build folder.
constexpr int kExitNoApp = 70;
// Another build is running, or a previous one still stopping: nothing was started.
constexpr int kExitBusy = 75;
constexpr int kExitCouldNotStart = 127;
// The window was asked for, and there is no display.
constexpr int kExitUnavailable = 69;

}  // namespace kvn::cli
