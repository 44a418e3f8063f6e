#pragma once

// The terminal front end: `korvane-setup --cli check|build|status [options]`. It drives the
// same Model as the window, under a Qt Core application only: no display, no platform plugin.
namespace kvn::cli {

// What a start of korvane-setup is for, decided before any application object exists.
enum class Launch {
    window,     // the window, on the display at hand
    terminal,   // the terminal front end: --cli, help, the version or a command word
    noDisplay,  // the window, but there is no display to open it on
};
Launch launchFor(int argc, char** argv);

// Says on standard error, in one line, that there is no display and that the terminal front
// end needs none; the result is the exit status.
int noDisplay();

// Runs it to the end; the result is the process's exit status. Creates the core application
// object itself, so the caller must not have created one.
int run(int argc, char** argv);

}  // namespace kvn::cli
