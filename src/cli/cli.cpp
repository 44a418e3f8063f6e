#include "cli/cli.h"

#include "cli/cli_desktop.h"
#include "cli/console.h"
#include "cli/last_run.h"
#include "core/model/model.h"
#include "core/model/paths.h"
#include "core/platform/process.h"
#include "core/platform/signal_pipe.h"
#include "core/prereqs/visible_text.h"
#include "core/runner/run_record.h"
#include "core/runner/stages.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <unistd.h>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>

#ifndef KVN_VERSION
#define KVN_VERSION ""
#endif

namespace kvn::cli {

namespace {

constexpr int kExitBadInput = 2;
// The tool said it succeeded, but there is no Korvane.app in the build folder.
constexpr int kExitNoApp = 70;
// Another build is running, or a previous one still stopping: nothing was started.
constexpr int kExitBusy = 75;
constexpr int kExitCouldNotStart = 127;
// How long an exiting build waits for its run record to reach the disk.
constexpr int kRecordFlushMs = 10000;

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

// The Options page's resolutions: the value stored, and the words accepted for it.
struct Resolution {
    QString value;
    QStringList names;
};
const QList<Resolution>& resolutions() {
    static const QList<Resolution> list{
        {QString(), {QStringLiteral("stock"), QStringLiteral("1600x900"), QString()}},
        {QStringLiteral("1920x1080"), {QStringLiteral("1920x1080")}},
        {QStringLiteral("2560x1440"), {QStringLiteral("2560x1440")}},
        {QStringLiteral("3200x1800"), {QStringLiteral("3200x1800")}},
        {QStringLiteral("3840x2160"), {QStringLiteral("3840x2160")}},
    };
    return list;
}

void writeTo(int fd, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    (void)proc::writeAll(fd, bytes.constData(), bytes.size());
}
void out(const QString& text) { writeTo(STDOUT_FILENO, text + QLatin1Char('\n')); }
void err(const QString& text) { writeTo(STDERR_FILENO, text + QLatin1Char('\n')); }

int usageError(const QString& message) {
    err(QStringLiteral("korvane-setup --cli: ") + message);
    err(QStringLiteral("Run korvane-setup --cli --help for the commands and options."));
    return kExitBadInput;
}

// A path as the window's open panel hands it over: absolute, without "." or "..". A leading
// tilde is the home folder, for a shell that left it unexpanded (as in --nsp=~/x).
QString absolutePath(const QString& path) {
    if (path.isEmpty()) return path;
    QString p = path;
    if (p == QLatin1String("~") || p.startsWith(QLatin1String("~/"))) p = Paths::home() + p.mid(1);
    return QDir::cleanPath(QDir::current().absoluteFilePath(p));
}

// One persisted choice: its option, how a value is turned into what the page would store,
// and the model's accessors.
struct Choice {
    const char* option;
    const char* key;  // the user-defaults key, used for --json
    QString (Model::*get)() const;
    void (Model::*set)(const QString&);
    bool isPath;
};
const QList<Choice>& choices() {
    static const QList<Choice> list{
        {"nsp", "nsp", &Model::nsp, &Model::setNsp, true},
        {"keys", "keys", &Model::keys, &Model::setKeys, true},
        {"title-keys", "titleKeys", &Model::titleKeys, &Model::setTitleKeys, true},
        {"fonts", "fonts", &Model::fonts, &Model::setFonts, true},
        {"out", "out", &Model::out, &Model::setOut, true},
        {"render-res", "renderRes", &Model::renderRes, &Model::setRenderRes, false},
    };
    return list;
}

std::optional<QString> storedResolution(const QString& given) {
    for (const Resolution& r : resolutions())
        if (r.names.contains(given.trimmed().toLower())) return r.value;
    return std::nullopt;
}

QString resolutionLabel(const QString& value) {
    return value.isEmpty() ? QStringLiteral("stock (1600x900)") : value;
}

// The choices given on the command line, applied to the model (and so saved) together; the
// earlier values are kept so that a refused build can put them back.
class GivenChoices {
public:
    GivenChoices(Model& model, const QList<std::pair<const Choice*, QString>>& values)
        : m_model(model) {
        const QSettings saved;
        for (const auto& [choice, value] : values) {
            m_before.append(
                {choice, (model.*choice->get)(), saved.contains(QLatin1String(choice->key))});
            (model.*choice->set)(value);
        }
    }
    void restore() {
        QSettings saved;
        for (const Before& b : m_before) {
            (m_model.*b.choice->set)(b.value);
            // A choice never saved before stays unsaved: the model's default (the build
            // folder's follows the home folder) must not become a fixed value.
            if (!b.wasSaved) saved.remove(QLatin1String(b.choice->key));
        }
        saved.sync();
    }

private:
    struct Before {
        const Choice* choice;
        QString value;
        bool wasSaved;
    };
    Model& m_model;
    QList<Before> m_before;
};

// The exit status that passes the run's outcome on.
int exitStatusFor(const Model& model) {
    const BuildState s = model.state();
    if (s.is(BuildState::Kind::finished)) return 0;
    if (!s.is(BuildState::Kind::failed)) return kExitCouldNotStart;
    if (s.status == -1) return kExitCouldNotStart;
    if (model.endedBySignal()) return 128 + s.status;
    // An exit status of 0 that the model still calls a failure: no app was left.
    if (s.status == 0) return kExitNoApp;
    return s.status;
}

// --- check ------------------------------------------------------------------------------

int check(Model& model, bool json) {
    // Two answers come back: the check's list, and whether others can change the kit.
    bool listed = false;
    bool kitLooked = false;
    QObject::connect(&model, &Model::checkingChanged, &model, [&] {
        listed = listed || !model.checking();
        if (listed && kitLooked) QCoreApplication::quit();
    });
    QObject::connect(&model, &Model::kitWarningChanged, &model, [&] {
        kitLooked = true;
        if (listed && kitLooked) QCoreApplication::quit();
    });
    model.refresh();
    QCoreApplication::exec();

    const bool ok = model.prereqsOK();
    if (json) {
        QJsonArray list;
        for (const Prereq& p : model.prereqs())
            list.append(QJsonObject{{"id", p.id},
                                    {"title", p.title},
                                    {"ok", p.ok},
                                    {"required", p.required},
                                    {"detail", p.detail},
                                    {"fix", p.fix}});
        const QString message = model.checkMessage();
        const QJsonObject doc{{"ok", ok},
                              {"cltInstalled", model.cltInstalled()},
                              {"message", message.isEmpty() ? QJsonValue() : QJsonValue(message)},
                              {"prereqs", list},
                              {"kitWarning", model.kitWarning()}};
        writeTo(STDOUT_FILENO,
                QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Indented)));
        return ok ? 0 : 1;
    }
    if (!model.checkMessage().isEmpty()) err(model.checkMessage());
    // The kit's texts in their visible form: an escape sequence in them is shown, never
    // acted on by the terminal.
    for (const Prereq& p : model.prereqs()) {
        out((p.ok ? QStringLiteral("present  ") : QStringLiteral("missing  ")) +
            (p.required ? QStringLiteral("required  ") : QStringLiteral("optional  ")) +
            visibleText(p.title, LineFeeds::shown) + QStringLiteral(": ") +
            visibleText(p.detail, LineFeeds::shown));
        // One line each, so that no text of the kit can pass for a line of this report.
        if (!p.ok && !p.fix.isEmpty())
            out(QStringLiteral("                   fix: ") + visibleText(p.fix, LineFeeds::shown));
    }
    if (!model.kitWarning().isEmpty()) out(visibleText(model.kitWarning(), LineFeeds::shown));
    out(ok ? QStringLiteral("Every required prerequisite is present.")
           : QStringLiteral("A required prerequisite is missing: install it with the command "
                            "shown, then check again."));
    return ok ? 0 : 1;
}

// --- build ------------------------------------------------------------------------------

int build(Model& model, GivenChoices& given) {
    // The Files page's message first, then the Options page's, as the pages come.
    for (const std::optional<QString>& problem : {model.fileError(), model.outError()}) {
        if (problem) {
            err(*problem);
            given.restore();
            return kExitBadInput;
        }
    }

    Console console;
    const auto showStatus = [&] {
        const BuildState s = model.state();
        if (s.is(BuildState::Kind::running) || s.is(BuildState::Kind::cancelling))
            console.setStatus(progressText(s, model.stageIndex(), model.stageName(),
                                           int(model.stagesDone().size()), console.width()));
        else
            console.clearStatus();
    };
    QObject::connect(&model, &Model::logAppended, &model, [&](int count) {
        const QStringList& log = model.log();
        for (qsizetype i = qMax<qsizetype>(0, log.size() - count); i < log.size(); ++i)
            console.line(log[i]);
    });
    // One marker changes several fields: the display is redrawn once they all have their
    // new values, not once per field.
    bool redrawQueued = false;
    QObject::connect(&model, &Model::changed, &model, [&] {
        if (redrawQueued) return;
        redrawQueued = true;
        QMetaObject::invokeMethod(
            &model,
            [&] {
                redrawQueued = false;
                showStatus();
            },
            Qt::QueuedConnection);
    });
    QObject::connect(&model, &Model::stateChanged, &model, [&] {
        const BuildState s = model.state();
        if ((s.is(BuildState::Kind::finished) || s.is(BuildState::Kind::failed)) &&
            !model.runInProgress()) {
            // Gone before the closing message, which is the last thing written.
            console.clearStatus();
            QCoreApplication::quit();
        }
    });

    // Ctrl-C is Cancel; once cancelling, it stops the tool at once (SIGTERM, then SIGKILL;
    // the log says which). A hang-up or a terminate request for this process cancels too,
    // so that the tool is never left running alone.
    SignalPipe interrupts({SIGINT, SIGTERM, SIGHUP});
    QObject::connect(&interrupts, &SignalPipe::received, &model, [&](int) {
        if (!model.runInProgress()) return;
        if (model.state().is(BuildState::Kind::running))
            model.cancel();
        else
            model.stopNow();
    });

    model.startBuild();
    if (!model.runInProgress() && !model.otherBuildText().isEmpty()) {
        // Refused like bad input: nothing started, the earlier choices kept.
        err(model.otherBuildText());
        given.restore();
        return kExitBusy;
    }
    if (model.state().is(BuildState::Kind::idle))
        err(QStringLiteral("could not start the build: no Python 3 interpreter was found"));
    if (model.runInProgress()) QCoreApplication::exec();
    console.clearStatus();
    // The run's end is on the disk before this process goes, so that status tells it.
    model.flushRunRecord(kRecordFlushMs);
    return exitStatusFor(model);
}

// --- status -----------------------------------------------------------------------------

// Where the recorded run stands now: "running" while its front end runs it, "stopping"
// while its tool outlives a front end that has gone, "interrupted" when both have gone
// without an end being written, else "ended".
QString liveState(const RunRecord& run) {
    if (!run.running) return QStringLiteral("ended");
    if (run.frontEndAlive()) return QStringLiteral("running");
    if (run.groupAlive() && run.groupIsThisRuns()) return QStringLiteral("stopping");
    return QStringLiteral("interrupted");
}

// The outcome in a word or a few, as status gives it.
QString outcomeOf(const RunRecord& run, const QString& state) {
    if (state == QLatin1String("ended")) return run.outcomeText();
    return state;
}

// One line: "running (stage 7 of 13: lift, process 4711)", "failed (exit 3)", ...
QString outcomeLine(const RunRecord& run, const QString& state, const Model& model) {
    if (state == QLatin1String("running"))
        return QStringLiteral("running (") + run.stageText() + QStringLiteral(", process ") +
               QString::number(run.pid) + QLatin1Char(')');
    if (state == QLatin1String("stopping"))
        return QStringLiteral("stopping (") + run.stageText() + QStringLiteral("; the ") +
               run.frontEnd + QStringLiteral(" that started it has quit, its build tool (group ") +
               QString::number(run.group) + QStringLiteral(") has not ended yet)");
    if (state == QLatin1String("interrupted"))
        return QStringLiteral("interrupted (") + run.stageText() + QStringLiteral("; the ") +
               run.frontEnd + QStringLiteral(" that started it quit before it ended)");
    if (run.outcome == RunRecord::Outcome::finished)
        return QStringLiteral("finished; the app is at ") + model.appPath();
    if (run.outcome == RunRecord::Outcome::failed && run.exitStatus == 0)
        return run.outcomeText() + QStringLiteral(": the tool left no Korvane.app");
    return run.outcomeText();
}

int status(Model& model, bool json) {
    const QString logPath = Paths::buildLog();
    const QString recordPath = RunRecord::defaultPath();
    const std::optional<RunRecord> record = RunRecord::read(recordPath);
    const QString state = record ? liveState(*record) : QString();
    // The log's last run adds its last lines, when it is the recorded run.
    LastRun fromLog = readLastRun(logPath);
    if (!record || fromLog.started != record->started) fromLog = LastRun();

    if (json) {
        QJsonObject doc;
        doc.insert("logFile", logPath);
        doc.insert("runRecord", recordPath);
        if (record) {
            const RunRecord& r = *record;
            const auto orNull = [](const auto& v) {
                return v ? QJsonValue(qint64(*v)) : QJsonValue(QJsonValue::Null);
            };
            doc.insert("lastRun",
                       QJsonObject{{"started", r.started},
                                   {"ended", r.ended.isEmpty() ? QJsonValue(QJsonValue::Null)
                                                               : QJsonValue(r.ended)},
                                   {"state", state},
                                   {"outcome", outcomeOf(r, state)},
                                   {"exitStatus", orNull(r.exitStatus)},
                                   {"signal", orNull(r.signal)},
                                   {"frontEnd", r.frontEnd},
                                   {"pid", qint64(r.pid)},
                                   {"processGroup", qint64(r.group)},
                                   {"buildFolder", r.buildFolder},
                                   {"dryRun", r.dryRun},
                                   {"stageIndex", r.stageIndex},
                                   {"stageName", r.stageName},
                                   {"stagesDone", QJsonArray::fromStringList(r.stagesDone)},
                                   {"progress", double(r.stagesDone.size()) / 13.0},
                                   {"lastError", fromLog.lastError},
                                   {"lastLine", fromLog.lastLine}});
        } else {
            doc.insert("lastRun", QJsonValue::Null);
        }
        QJsonObject saved;
        QJsonArray unsaved;
        for (const Choice& c : choices()) {
            saved.insert(QLatin1String(c.key), (model.*c.get)());
            if (model.unsavedChoices().contains(QLatin1String(c.key)))
                unsaved.append(QLatin1String(c.key));
        }
        doc.insert("choices", saved);
        // Given on this command line and in use, but not in the user defaults.
        doc.insert("unsavedChoices", unsaved);
        const auto orNull = [](const std::optional<QString>& v) {
            return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
        };
        doc.insert("fileError", orNull(model.fileError()));
        doc.insert("outError", orNull(model.outError()));
        doc.insert("appPath", model.appPath());
        writeTo(STDOUT_FILENO,
                QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Indented)));
        return 0;
    }

    if (!record) {
        out(QStringLiteral("Last run:     none recorded (no ") + recordPath + QStringLiteral(")"));
    } else {
        const RunRecord& r = *record;
        out(QStringLiteral("Last run:     started ") + r.started + QStringLiteral(" by the ") +
            r.frontEnd + (r.dryRun ? QStringLiteral(" (dry run)") : QString()));
        out(QStringLiteral("Folder:       ") + r.buildFolder);
        out(QStringLiteral("Outcome:      ") + outcomeLine(r, state, model));
        if (!r.stageName.isEmpty())
            out(QStringLiteral("Last stage:   ") + QString::number(r.stageIndex) +
                QStringLiteral(" of 13: ") + r.stageName);
        out(QStringLiteral("Stages done:  ") + QString::number(r.stagesDone.size()) +
            QStringLiteral(" of 13") +
            (r.stagesDone.isEmpty()
                 ? QString()
                 : QStringLiteral(" (") + r.stagesDone.join(QStringLiteral(", ")) +
                       QLatin1Char(')')));
        if (!fromLog.lastError.isEmpty()) out(QStringLiteral("Last error:   ") + fromLog.lastError);
        if (!fromLog.lastLine.isEmpty()) out(QStringLiteral("Last line:    ") + fromLog.lastLine);
        out(QStringLiteral("Log file:     ") + logPath);
    }
    out(QString());
    out(QStringLiteral("Saved choices:"));
    for (const Choice& c : choices()) {
        const QString value = (model.*c.get)();
        const QString shown = c.isPath ? (value.isEmpty() ? QStringLiteral("(none)") : value)
                                       : resolutionLabel(value);
        const bool unsaved = model.unsavedChoices().contains(QLatin1String(c.key));
        out(QStringLiteral("  --") + QString::fromLatin1(c.option).leftJustified(12) + shown +
            (unsaved ? QStringLiteral("  (not saved)") : QString()));
    }
    const auto verdict = [](const std::optional<QString>& problem) {
        return problem ? *problem : QStringLiteral("ok");
    };
    out(QStringLiteral("Game files:   ") + verdict(model.fileError()));
    out(QStringLiteral("Build folder: ") + verdict(model.outError()));
    return 0;
}

}  // namespace

bool wanted(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) return false;
        if (std::strcmp(argv[i], "--cli") == 0) return true;
    }
    return false;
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
