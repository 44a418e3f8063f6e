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

// The interpreter for the build tool (`helper`), or nothing (see the platform table for the order).
std::optional<QString> helperPython(bool cltInstalled);

// An existing regular file the process may execute.
bool isExecutableFile(const QString& path);

// Sets HOME to home() when it is unset, empty or relative, so that the locations Qt
// derives from it (the user defaults) are absolute too. Call first in main.
void repairHomeVariable();

// Tests: use this folder as the resource folder instead of the one beside the executable.
void setResourceDirOverride(const QString& dir);

}  // namespace kvn::Paths
