#include "cli/cli.h"

#include "cli/choices.h"
#include "cli/cli_desktop.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/output.h"
#include "core/model/model.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <csignal>
#include <cstring>
#include <optional>

#ifndef KVN_VERSION
#define KVN_VERSION ""
#endif

namespace kvn::cli {

namespace {

const QString kDescription = QStringLiteral(
    "Builds Korvane from your own game files in a terminal: the same steps, saved choices\n"
    "and log file as the Korvane Setup window, with no display needed.\n"
    "\n"
    "Commands:\n"
    "  check   Check the prerequisites and list each one, with the command that installs\n"
    "          a missing one. Exit 0 when every required one is present, otherwise 1.\n"
    "  build   Check the game files and the build folder as the window does, then build.\n"
    "          Running it again resumes: finished stages are skipped. The build tool's\n"
    "          output is shown as it comes and kept in the log file. Ctrl-C cancels after\n"
    "          the current step (the tool gets SIGINT, SIGTERM 15 s later and SIGKILL 15 s\n"
    "          after that); a second Ctrl-C stops it at once (SIGTERM), a third kills it.\n"
    "          The tool reads its input from /dev/null: it runs in a process group of its\n"
    "          own, which cannot read the terminal. One build runs at a time: while the\n"
    "          window or another build runs one, this says so and starts nothing.\n"
    "  status  The last run from its run record (when and where it started, whether it\n"
    "          is still running and at which stage, or how it ended) and the saved\n"
    "          choices.\n"
    "\n"
    "The options below set the same choices as the window's pages and are saved for later\n"
    "runs, from the window or from here. A build refused for bad input starts nothing and\n"
    "keeps the earlier choices.\n"
    "\n"
    "Exit status: 0 done; 1 check: a required prerequisite is missing; 2 bad command line\n"
    "or input, nothing started. build otherwise ends with the build tool's own status,\n"
    "128+N when signal N ended the tool, 127 when the tool could not be started, 70\n"
    "when the tool exited 0 but left no Korvane.app, and 75 when another build is\n"
    "running or still stopping (nothing started).\n"
    "\n"
    "Files: ~/Korvane/setup-build.log (every run's output, after a dated header);\n"
    "~/Korvane/setup-build-run.json (the last run's record); ~/Korvane/setup-build.lock\n"
    "(held while a build runs); ~/Korvane/build (the default build folder). Environment: "
    "KVN_SETUP_KIT (the kit\n"
    "folder to build with), KVN_SETUP_DRY_RUN=1 (as --dry-run).");

int usageError(const QString& message) {
    err(QStringLiteral("korvane-setup --cli: ") + message);
    err(QStringLiteral("Run korvane-setup --cli --help for the commands and options."));
    return kExitBadInput;
}

}  // namespace

Launch launchFor(int argc, char** argv) {
    bool optionsEnded = false;
    bool firstWord = true;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded &&
            (arg == "--cli" || arg == "-h" || arg == "--help" || arg == "-V" || arg == "--version"))
            return Launch::terminal;
        // A word first, as in `korvane-setup check`, is a command (perhaps mistyped, which
        // the terminal front end then says): the window takes no words.
        if (firstWord && (optionsEnded || !arg.startsWith('-'))) return Launch::terminal;
        // The window's own options (Qt's) take a value: "-platform xcb".
        if (arg.startsWith('-')) firstWord = false;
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
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Korvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Korvane Setup"));
    const QString version = QStringLiteral(KVN_VERSION);
    QCoreApplication::setApplicationVersion(version.isEmpty() ? QStringLiteral("dev") : version);
    // Output to a reader that went away must not end a build half way.
    ::signal(SIGPIPE, SIG_IGN);

    QCommandLineParser parser;
    parser.setApplicationDescription(kDescription);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    const QCommandLineOption version_({QStringLiteral("v"), QStringLiteral("version")},
                                      QStringLiteral("Show the version."));
    QCommandLineOption cliOption(QStringLiteral("cli"));
    cliOption.setFlags(QCommandLineOption::HiddenFromHelp);
    const QCommandLineOption nsp(QStringLiteral("nsp"),
                                 QStringLiteral("Your Ember Lattice 1.0.0 dump (.nsp)."),
                                 QStringLiteral("file"));
    const QCommandLineOption keys(QStringLiteral("keys"),
                                  QStringLiteral("Your console's keys file."),
                                  QStringLiteral("file"));
    const QCommandLineOption titleKeys(QStringLiteral("title-keys"),
                                       QStringLiteral("Title keys file, only if your dump needs "
                                                      "it (\"\" for none)."),
                                       QStringLiteral("file"));
    const QCommandLineOption fonts(QStringLiteral("fonts"),
                                   QStringLiteral("Your console's shared fonts folder (\"\" for "
                                                  "none: open-licensed replacements are used)."),
                                   QStringLiteral("folder"));
    const QCommandLineOption outDir(QStringLiteral("out"),
                                    QStringLiteral("Build folder, about 25 GB; keep it after "
                                                   "setup (default ~/Korvane/build)."),
                                    QStringLiteral("folder"));
    const QCommandLineOption renderRes(QStringLiteral("render-res"),
                                       QStringLiteral("Render resolution: stock (1600x900), "
                                                      "1920x1080, 2560x1440, 3200x1800 or "
                                                      "3840x2160."),
                                       QStringLiteral("WxH"));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"),
                                    QStringLiteral("build: let the tool go through the stages "
                                                   "without writing anything (not saved)."));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("check, status: print one JSON document."));
    parser.addOptions(
        {help, version_, cliOption, nsp, keys, titleKeys, fonts, outDir, renderRes, dryRun, json});
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("check, build or status."),
                                 QStringLiteral("check|build|status"));

    if (!parser.parse(QCoreApplication::arguments())) return usageError(parser.errorText());
    if (parser.isSet(help)) {
        QString text = parser.helpText();
        const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
        text.replace(0, lineEnd,
                     QStringLiteral("Usage: korvane-setup --cli [options] check|build|status\n"));
        writeTo(STDOUT_FILENO, text);
        return 0;
    }
    if (parser.isSet(version_)) {
        out(QCoreApplication::applicationName() + QLatin1Char(' ') +
            QCoreApplication::applicationVersion());
        return 0;
    }

    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return usageError(QStringLiteral("a command is needed: check, build or status."));
    if (positional.size() > 1)
        return usageError(QStringLiteral("one command only, not: ") +
                          positional.join(QLatin1Char(' ')));
    const QString command = positional.first();
    if (command != QLatin1String("check") && command != QLatin1String("build") &&
        command != QLatin1String("status"))
        return usageError(QStringLiteral("unknown command \"") + command +
                          QStringLiteral("\": use check, build or status."));
    if (parser.isSet(json) && command == QLatin1String("build"))
        return usageError(QStringLiteral("--json is for check and status."));
    if (parser.isSet(dryRun) && command != QLatin1String("build"))
        return usageError(QStringLiteral("--dry-run is for build."));

    QList<std::pair<const Choice*, QString>> values;
    for (const Choice& c : choices()) {
        const QString name = QLatin1String(c.option);
        if (!parser.isSet(name)) continue;
        const QString given = parser.values(name).last();
        if (c.isPath) {
            values.append({&c, absolutePath(given)});
        } else if (const auto stored = storedResolution(given)) {
            values.append({&c, *stored});
        } else {
            return usageError(QStringLiteral("unknown render resolution \"") + given +
                              QStringLiteral("\": use stock, 1920x1080, 2560x1440, 3200x1800 "
                                             "or 3840x2160."));
        }
    }
    if (parser.isSet(dryRun)) qputenv("KVN_SETUP_DRY_RUN", "1");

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

    GivenChoices given(model, values);
    // Said before anything else: the command goes on with the choices, for this run only.
    if (!model.unsavedChoices().isEmpty()) {
        QStringList options;
        for (const Choice& c : choices())
            if (model.unsavedChoices().contains(QLatin1String(c.key)))
                options.append(QStringLiteral("--") + QLatin1String(c.option));
        err(QStringLiteral("Not saved: ") + options.join(QStringLiteral(", ")) +
            QStringLiteral(". ") + model.unsavedChoicesText());
    }
    if (command == QLatin1String("check")) return check(model, parser.isSet(json));
    if (command == QLatin1String("status")) return status(model, parser.isSet(json));
    return build(model, given);
}

}  // namespace kvn::cli
