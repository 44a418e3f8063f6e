/*
 * Answers desktop requests at once, so a command never stalls on a dialog. Texts, and the paths
 * that would be opened or revealed, go through say(); requests needing a choice or a desktop
 * report that nothing was done. Only startDetached() passes real work on.
 */
#include "cli/cli_desktop.h"

#include "core/platform/detached_start.h"

#include <cstdio>

namespace kvn::cli {

namespace {
void say(const QString& text) {
    // Standard error keeps these texts out of the JSON that status writes to standard output.
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}
}  // namespace

int CliDesktop::alert(const QString& message, const QString& informative, const QStringList&, int) {
    say(informative.isEmpty() ? message : message + QLatin1Char('\n') + informative);
    // The buttons and cancel index are ignored: -1 matches no position in the list.
    return -1;
}

int CliDesktop::commandAlert(const CommandAlert& a) {
    say(a.message + QLatin1Char('\n') + a.before + QLatin1Char('\n') + a.command +
        QLatin1Char('\n') + a.after);
    return -1;
}

void CliDesktop::errorAlert(const QString& description) { say(description); }

std::optional<QString> CliDesktop::choosePath(const QString&, bool, const QString&,
                                              const QStringList&) {
    return std::nullopt;
}

void CliDesktop::setClipboardText(const QString&) {}

// No terminal window to open: the caller then removes the script and says how to run the
// command by hand.
bool CliDesktop::openScriptInTerminal(const QString&) { return false; }

bool CliDesktop::startDetached(const QString& program, const QStringList& args) {
    return kvn::startDetached({program, args, {}});
}

void CliDesktop::open(const QString& path) { say(path); }
void CliDesktop::reveal(const QString& path) { say(path); }

bool CliDesktop::moveToTrash(const QString&, QString* error) {
    // A null error is allowed; the caller then learns only of the failure.
    if (error) *error = QStringLiteral("There is no Trash to move items to from the command line.");
    return false;
}

}  // namespace kvn::cli
