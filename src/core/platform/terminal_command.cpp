/*
 * Builds the command that opens a script in a terminal window, without starting it. When the
 * platform table names a macOS terminal app, commandFor passes the script to /usr/bin/open;
 * otherwise find picks a program, and arguments puts together what that program is given, also
 * from the table.
 */
#include "core/platform/terminal_command.h"

#include "core/platform/platform_table.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace kvn::terminal {

QString find(const QStringList& candidates) {
    const QString fromEnv = qEnvironmentVariable("TERMINAL");
    if (!fromEnv.isEmpty()) {
        // The variable names one program (no arguments, no shell): it is looked up, never
        // handed to a shell.
        if (fromEnv.contains(QLatin1Char('/'))) {
            // A folder passes the X_OK test too when it may be searched, hence isFile.
            if (::access(QFile::encodeName(fromEnv).constData(), X_OK) == 0 &&
                QFileInfo(fromEnv).isFile())
                return fromEnv;
        } else if (const QString found = QStandardPaths::findExecutable(fromEnv);
                   !found.isEmpty()) {
            return found;
        }
    }
    // Also reached when $TERMINAL is set but names nothing that can be run.
    for (const QString& name : candidates) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty()) return found;
    }
    return {};
}

QStringList arguments(const QString& terminal, const QString& scriptPath) {
    const PlatformTable& table = platform();
    // The option is looked up by file name alone, so /usr/bin/xterm is found as xterm; a program
    // without an entry gets -e. With no hold command the list is then -e, /bin/bash, script.
    QStringList args{
        table.terminalRunOptions.value(QFileInfo(terminal).fileName(), QStringLiteral("-e"))};
    if (table.terminalHold.isEmpty())
        args << QStringLiteral("/bin/bash");
    else
        args << table.terminalHold;
    args << scriptPath;
    return args;
}

std::optional<DetachedCommand> commandFor(const QString& scriptPath) {
    const PlatformTable& table = platform();
    if (!table.macTerminalApp.isEmpty())
        return DetachedCommand{QStringLiteral("/usr/bin/open"),
                               {QStringLiteral("-a"), table.macTerminalApp, scriptPath},
                               {}};
    const QString program = find(table.terminalCandidates);
    if (program.isEmpty()) return std::nullopt;
    return DetachedCommand{program, arguments(program, scriptPath), {}};
}

}  // namespace kvn::terminal
