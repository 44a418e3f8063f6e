#pragma once

#include "core/platform/detached_start.h"

#include <QString>
#include <QStringList>

#include <optional>

// Which terminal opens an install script, and with which arguments. The choice follows the
// platform table; only starting the command is left to the desktop.
namespace kvn::terminal {

// The terminal program on Linux: $TERMINAL when it names a program found on PATH (or an
// executable path), else the first of `candidates` found on PATH. Empty when there is none.
QString find(const QStringList& candidates);

// The arguments given to `terminal` to run an install script: the program's run option,
// the hold command when the platform has one, and the script.
QStringList arguments(const QString& terminal, const QString& scriptPath);

// The command that opens `scriptPath` in a terminal window: the platform's terminal app, or
// the terminal program found with its arguments. Nothing when no terminal program exists.
std::optional<DetachedCommand> commandFor(const QString& scriptPath);

}  // namespace kvn::terminal
