#include "cli/cli.h"

#include "cli/args.h"
#include "cli/choices.h"
#include "cli/cli_desktop.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/output.h"
#include "core/model/model.h"
#include "core/platform/signal_state.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>
#include <csignal>
#include <cstring>
#include <optional>

#ifndef KVN_VERSION
#define KVN_VERSION ""
#endif

namespace kvn::cli {

namespace {

int usageError(const QStringList& problems) {
    for (const QString& p : problems) err(QStringLiteral("korvane-setup: ") + p);
    err(QStringLiteral("Run `korvane-setup --help` for the commands and options."));
    return kExitUsage;
}

}  // namespace

Launch launchFor(int argc, char** argv) {
    // Plain strings only: nothing of Qt's GUI may be touched before this choice, so that a
    // stale DISPLAY cannot abort a command that needs none.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    bool optionsEnded = false;
    bool firstWord = true;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (!optionsEnded && arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && (arg == QLatin1String("--cli") || arg == QLatin1String("-h") ||
                              arg == QLatin1String("--help") || arg == QLatin1String("-V") ||
                              arg == QLatin1String("--version")))
            return Launch::terminal;
        // A word first, as in `korvane-setup check`, is a command (perhaps mistyped, which
        // the terminal front end then says): the window takes no words.
        if (firstWord && (optionsEnded || !arg.startsWith(QLatin1Char('-'))))
            return Launch::terminal;
        // This front end's options may come before the word, as in `korvane-setup -q
        // status`; alone, with no word after them, they leave the window as it was.
        if (firstWord && !optionsEnded) {
            if (const qsizetype taken = optionLength(arguments, i)) {
                i += taken - 1;
                continue;
            }
        }
        // The window's own options (Qt's) take a value: "-platform xcb".
        if (arg.startsWith(QLatin1Char('-'))) firstWord = false;
    }
#ifdef Q_OS_MACOS
    return Launch::window;
#else
    // Qt would abort in its platform plugin: say it plainly instead. A platform chosen
    // by name (offscreen, vnc, ...) may need no display, so it is left to Qt.
    const auto set = [](const char* name) { return !qEnvironmentVariableIsEmpty(name); };
    if (set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM")) return Launch::window;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0 ||
            std::strcmp(argv[i], "-display") == 0)
            return Launch::window;
    return Launch::noDisplay;
#endif
}

int noDisplay() {
    err(
        QStringLiteral("korvane-setup: no display (DISPLAY and WAYLAND_DISPLAY are not set) to "
                       "open the window on; `korvane-setup --cli` works without one."));
    return kExitUnavailable;
}

int run(int argc, char** argv) {
    // The signals the child waiter and Ctrl-C rely on, before any thread or child exists.
    resetInheritedSignalState();
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Korvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Korvane Setup"));
    const QString version = QStringLiteral(KVN_VERSION);
    QCoreApplication::setApplicationVersion(version.isEmpty() ? QStringLiteral("dev") : version);
    // Output to a reader that went away must not end a build half way.
    ::signal(SIGPIPE, SIG_IGN);

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const Args args = parseArgs(arguments);
    setColorMode(args.color);
    if (args.version) {
        out(QCoreApplication::applicationName() + QLatin1Char(' ') +
            QCoreApplication::applicationVersion());
        return 0;
    }
    if (!args.problems.isEmpty()) return usageError(args.problems);
    if (args.help || args.command == Command::help) {
        writeTo(STDOUT_FILENO, helpText(args.helpTopic));
        return 0;
    }

    if (args.kit) {
        // As KVN_SETUP_KIT, which the build tool's environment carries on.
        const QString kit = absolutePath(*args.kit);
        if (!QFileInfo(kit).isDir()) {
            err(QStringLiteral("korvane-setup: --kit: no folder at ") + kit);
            return kExitBadInput;
        }
        qputenv("KVN_SETUP_KIT", QFile::encodeName(kit));
    }
    if (args.dryRun) qputenv("KVN_SETUP_DRY_RUN", "1");

    // The launch switch that starts a build belongs to the window; the tool still gets the
    // whole environment, so it is back in place before anything is started.
    const std::optional<QByteArray> autostart = qEnvironmentVariableIsSet("KVN_SETUP_AUTOSTART")
                                                    ? std::optional(qgetenv("KVN_SETUP_AUTOSTART"))
                                                    : std::nullopt;
    qunsetenv("KVN_SETUP_AUTOSTART");
    CliDesktop desktop;
    Model model(&desktop);
    model.setFrontEndName(QStringLiteral("command line"));
    if (autostart) qputenv("KVN_SETUP_AUTOSTART", *autostart);

    switch (args.command) {
    case Command::check: return check(model, args);
    case Command::status: return status(model, args);
    case Command::report: return report(model, args);
    case Command::build: return build(model, args);
    case Command::none:
    case Command::help: break;
    }
    return kExitUsage;
}

}  // namespace kvn::cli
