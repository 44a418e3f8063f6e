#pragma once

#include <QString>

#include <optional>

// The one place that knows where things are. Every member is computed afresh from the
// environment and the file system on each call; nothing is cached.
namespace kvn::Paths {

QString home();              // the user's home folder: absolute, cleaned
QString support();           // home/Korvane
QString kitCopy();           // home/Korvane/kit (given to the build tool as --kit)
QString defaultOut();        // home/Korvane/build
QString buildLog();          // home/Korvane/setup-build.log
QString homeApplications();  // home/Applications
QString resourceDir();       // the application's resource folder
QString kit();               // KVN_SETUP_KIT, else resourceDir/kit
QString helper();            // the build tool: kit/tools/kvn_setup_cmd.py
QString launcherAssets();    // kit/assets/launcher

// The folder for the user's settings: XDG_CONFIG_HOME when it names a folder absolutely,
// else home/.config. A relative value is ignored, as the base-directory rules say.
QString configHome();
// The user defaults file where the platform keeps them as a file of the app's own:
// configHome/Korvane/Korvane Setup.conf.
QString userDefaultsFile();

// The interpreter for the build tool (`helper`), or nothing (see the platform table for the order).
std::optional<QString> helperPython(bool cltInstalled);

// An existing regular file the process may execute.
bool isExecutableFile(const QString& path);

// Sets HOME to home() when it is unset, empty or relative, and removes a relative
// XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME, XDG_CACHE_HOME or XDG_RUNTIME_DIR (to be
// ignored, as the base-directory rules say), so that the locations Qt derives from them
// (the Trash, the install scripts' folder) agree with these. Call first in main.
void repairLocationVariables();

// Tests: use this folder as the resource folder instead of the one beside the executable.
void setResourceDirOverride(const QString& dir);

}  // namespace kvn::Paths
