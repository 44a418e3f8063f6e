#pragma once

// The terminal front end: `korvane-setup --cli check|build|status [options]`. It drives the
// same Model as the window, under a Qt Core application only: no display, no platform plugin.
namespace kvn::cli {

// Whether the command line asks for the terminal front end (an argument "--cli").
bool wanted(int argc, char** argv);

// Runs it to the end; the result is the process's exit status. Creates the core application
// object itself, so the caller must not have created one.
int run(int argc, char** argv);

}  // namespace kvn::cli
