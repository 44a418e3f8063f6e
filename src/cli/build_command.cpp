#include "cli/args.h"
#include "cli/choices.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/exit_status.h"
#include "cli/failing_lines.h"
#include "cli/output.h"
#include "core/comforts/run_timer.h"
#include "core/model/model.h"
#include "core/model/paths.h"
#include "core/platform/signal_pipe.h"
#include "core/prereqs/kit_access.h"
#include "core/runner/term_line.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <sys/types.h>
#include <unistd.h>
#include <csignal>

namespace kvn::cli {

namespace {

// How long an exiting build waits for its run record to reach the disk.
constexpr int kRecordFlushMs = 10000;

// "3:12", as the window's "Elapsed 3:12" has it.
QString minutesAndSeconds(qint64 ms) {
    return RunTimer::elapsedText(ms).section(QLatin1Char(' '), 1);
}

// The window's time text, "Elapsed 3:12, about 5 min left", in its parts: "3:12" and "5 min".
void splitTimeText(const QString& text, QString* elapsed, QString* left) {
    elapsed->clear();
    left->clear();
    static const QString kElapsed = QStringLiteral("Elapsed ");
    if (!text.startsWith(kElapsed)) return;
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    *elapsed = text.mid(kElapsed.size(), comma < 0 ? -1 : comma - kElapsed.size());
    if (comma < 0) return;
    QString rest = text.mid(comma + 1).trimmed();
    if (rest.startsWith(QLatin1String("about "))) rest = rest.mid(6);
    if (rest.endsWith(QLatin1String(" left"))) rest.chop(5);
    *left = rest;
}

// The Build page's own closing lines, which name its Resume button: the terminal says its
// own (after the run, with the time it took), so these are not passed on.
bool isPagesClosingLine(const QString& line) {
    return line.startsWith(QLatin1String("Cancelled. Press Resume")) ||
           (line.startsWith(QLatin1String("The build stopped (exit ")) &&
            line.endsWith(QLatin1String("then press Resume."))) ||
           line.startsWith(QLatin1String("Dry run finished: nothing was built in ")) ||
           line.startsWith(QLatin1String("The build tool reported success, but there is no "
                                         "Korvane.app in ")) ||
           line.startsWith(QLatin1String("Finished. Your app is at "));
}

const QString kCancellingLine =
    QStringLiteral("Cancelling... finished stages are kept; Resume continues from here.");
const QString kResume = QStringLiteral("run `korvane-setup --cli build` again to resume");

// The outcome as the last thing said: on standard output when the build is done, else on
// standard error with the log file's path. The result is the exit status.
int sayOutcome(const Model& model, bool cancelRequested, qint64 elapsedMs) {
    const QString took = minutesAndSeconds(elapsedMs);
    const BuildState s = model.state();
    const QString log = QStringLiteral(" The log is in ") + Paths::buildLog() + QLatin1Char('.');
    if (s.is(BuildState::Kind::finished)) {
        if (model.lastRunWasDry())
            out(painted(STDOUT_FILENO, Paint::good, QStringLiteral("Dry run finished")) +
                QStringLiteral(" in ") + took + QStringLiteral(": nothing was built in ") +
                model.out() + QLatin1Char('.'));
        else
            out(painted(STDOUT_FILENO, Paint::good, QStringLiteral("Finished")) +
                QStringLiteral(" in ") + took + QStringLiteral(". Your app is at ") +
                model.appPath());
        return 0;
    }
    if (!s.is(BuildState::Kind::failed) || s.status == -1) {
        err(painted(STDERR_FILENO, Paint::bad,
                    QStringLiteral("The build tool could not be started")) +
            QStringLiteral(" (see the line above); `korvane-setup check` lists what it needs.") +
            log);
        return kExitUnavailable;
    }
    const QString signal = model.endedBySignal()
                               ? QStringLiteral("the build tool was stopped by signal ") +
                                     QString::number(s.status) + QStringLiteral(" (") +
                                     signalName(s.status) + QLatin1Char(')')
                               : QString();
    if (cancelRequested) {
        err(painted(STDERR_FILENO, Paint::warning, QStringLiteral("Cancelled")) +
            QStringLiteral(" after ") + took +
            (signal.isEmpty() ? QString() : QStringLiteral(": ") + signal) +
            QStringLiteral(". Finished stages are kept: ") + kResume + QLatin1Char('.') + log);
        return model.endedBySignal() ? kExitSignalBase + s.status : kExitCancelled;
    }
    if (model.endedBySignal()) {
        err(painted(STDERR_FILENO, Paint::bad, QStringLiteral("The build failed")) +
            QStringLiteral(" after ") + took + QStringLiteral(": ") + signal +
            QStringLiteral(". Finished stages are kept: ") + kResume + QLatin1Char('.') + log);
        return kExitSignalBase + s.status;
    }
    if (s.status == 0) {
        err(painted(STDERR_FILENO, Paint::bad, QStringLiteral("The build failed")) +
            QStringLiteral(" after ") + took +
            QStringLiteral(": the build tool reported success, but there is no Korvane.app "
                           "in ") +
            model.out() + QLatin1Char('.') + log);
        return kExitNoApp;
    }
    err(painted(STDERR_FILENO, Paint::bad, QStringLiteral("The build failed")) +
        QStringLiteral(" after ") + took + QStringLiteral(": the build tool exited with status ") +
        QString::number(s.status) + QStringLiteral(". Fix what the lines above say, then ") +
        kResume + QStringLiteral("; finished stages are skipped.") + log);
    return kExitToolFailed;
}

}  // namespace

int build(Model& model, const Args& args) {
    // Every problem at once, before anything is saved or started.
    const QStringList problems = inputProblems(model, args.choices);
    if (!problems.isEmpty()) {
        for (const QString& p : problems) err(QStringLiteral("korvane-setup: ") + p);
        err(QStringLiteral("Nothing was started, and the saved choices are as they were."));
        return kExitBadInput;
    }
    GivenChoices given(model, args.choices);
    // Said before anything else is: the build goes on with the choices, for this run only.
    // The write is waited for here at the latest, when the build's first line comes (the
    // tool then starting beside it), or before any other word of ours.
    const auto settleChoices = [&] {
        if (!given.settle() || model.unsavedChoices().isEmpty()) return;
        QStringList options;
        for (const Choice& c : choices())
            if (model.unsavedChoices().contains(QLatin1String(c.key)))
                options.append(QStringLiteral("--") + QLatin1String(c.option));
        err(QStringLiteral("Not saved: ") + options.join(QStringLiteral(", ")) +
            QStringLiteral(". ") + model.unsavedChoicesText());
    };
    // The pages' own checks, by the same rules, still have the last word: a file may have gone
    // since.
    for (const std::optional<QString>& problem : {model.fileError(), model.outError()}) {
        if (problem) {
            settleChoices();
            err(QStringLiteral("korvane-setup: ") + *problem);
            given.restore();
            return kExitBadInput;
        }
    }
    // Only a warning, as on the Options page: the build goes on.
    if (const QString spaces = outSpacesWarning(model.out()); !spaces.isEmpty()) {
        settleChoices();
        err(QStringLiteral("korvane-setup: warning: ") + spaces);
    }

    const bool quiet = args.verbosity < 0;
    Console console;
    bool cancelRequested = false;
    QElapsedTimer clock;
    const auto showStatus = [&](bool force) {
        const BuildState s = model.state();
        if (quiet) return;
        if (!s.is(BuildState::Kind::running) && !s.is(BuildState::Kind::cancelling)) {
            console.clearStatus();
            return;
        }
        StatusLine line;
        line.phase = s.is(BuildState::Kind::cancelling) ? StatusLine::Phase::cancelling
                     : model.stageName().isEmpty()      ? StatusLine::Phase::starting
                                                        : StatusLine::Phase::stage;
        line.stageIndex = model.stageIndex();
        line.stageName = model.stageName();
        line.stagesDone = int(model.stagesDone().size());
        splitTimeText(model.buildTimeText(), &line.elapsed, &line.left);
        // As a terminal would show the line being rewritten: its latest text.
        if (!model.logPartial().isEmpty())
            line.latest = TermInterpreter().line(model.logPartial()).text.simplified();
        const QString text = statusLineText(line, console.width());
        if (force)
            console.redraw(text);
        else
            console.setStatus(text);
    };
    // The front end's own words: at once, after every line of the tool's before them.
    const auto say = [&](const QString& text) {
        if (text.isEmpty()) return;
        settleChoices();
        console.line(text);
        console.flush();
    };

    if (args.verbosity > 0) {
        say(QStringLiteral("Kit: ") + Paths::kit());
        say(QStringLiteral("Build tool: ") + Paths::helper());
        say(QStringLiteral("Log file: ") + Paths::buildLog());
    }
    qint64 shownStage = model.stageIndex();
    QObject::connect(&model, &Model::logAppended, &model, [&](int count) {
        settleChoices();
        const QStringList& log = model.log();
        const BuildState s = model.state();
        const bool ended = s.is(BuildState::Kind::finished) || s.is(BuildState::Kind::failed);
        for (qsizetype i = qMax<qsizetype>(0, log.size() - count); i < log.size(); ++i) {
            const QString& line = log[i];
            if (ended && isPagesClosingLine(line)) continue;
            if (s.is(BuildState::Kind::cancelling) && line == kCancellingLine) {
                say(
                    QStringLiteral("Cancelling: the build stops after its current step, and "
                                   "finished stages are kept. Press Ctrl-C again to stop "
                                   "now."));
                continue;
            }
            if (!quiet) console.line(line);
        }
        // A stage marker is shown at once, with the lines before it.
        if (model.stageIndex() != shownStage) {
            shownStage = model.stageIndex();
            console.flush();
        }
    });
    // What the window shows beside the log, said once each time it appears.
    QObject::connect(&model, &Model::stallTextChanged, &model, [&] { say(model.stallText()); });
    QObject::connect(&model, &Model::lowSpaceTextChanged, &model,
                     [&] { say(model.lowSpaceText()); });
    QObject::connect(&model, &Model::outSpaceWarningChanged, &model, [&] {
        if (model.runInProgress()) say(model.outSpaceWarning());
    });
    // One marker changes several fields: the display is redrawn once they all have their
    // new values, not once per field. A new stage, the time or a cancel is drawn at once;
    // the line the tool is rewriting (progress, thousands of times a second) at most once a
    // frame.
    QTimer redraw;
    redraw.setSingleShot(true);
    QElapsedTimer lastDraw;
    QObject::connect(&redraw, &QTimer::timeout, &model, [&] {
        lastDraw.start();
        showStatus(false);
    });
    const auto queueRedraw = [&](bool atOnce) {
        const qint64 since = lastDraw.isValid() ? lastDraw.elapsed() : kStatusFrameMs;
        const int delay = atOnce ? 0 : int(qMax<qint64>(0, kStatusFrameMs - since));
        if (redraw.isActive() && redraw.remainingTime() <= delay) return;
        redraw.start(delay);
    };
    QObject::connect(&model, &Model::changed, &model, [&] { queueRedraw(true); });
    QObject::connect(&model, &Model::logPartialChanged, &model, [&] { queueRedraw(false); });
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
    // so that the tool is never left running alone. A signal ignored when this started
    // stays ignored: under nohup a hang-up, in a background job Ctrl-C, is not for us.
    // Ctrl-Z stops the tool's group with this process, and both continue together; the
    // status line follows the terminal's width.
    SignalPipe signals_({SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGWINCH});
    QObject::connect(&signals_, &SignalPipe::received, &model, [&](int signalNumber) {
        const pid_t group = model.buildRunner().pid();
        switch (signalNumber) {
        case SIGTSTP:
            // The tool's group first: stopped alone, it could not be told to go on by the
            // shell, which knows only this process.
            if (group > 0) ::kill(-group, SIGSTOP);
            console.clearStatus();
            signals_.takeDefaultAction(SIGTSTP);
            // Continued, or never stopped: in a group without a shell to continue it (an
            // orphaned one) the system ignores the stop, and the tool must go on too.
            if (group > 0) ::kill(-group, SIGCONT);
            showStatus(true);
            return;
        case SIGCONT:
            if (group > 0) ::kill(-group, SIGCONT);
            showStatus(true);
            return;
        case SIGWINCH:
            console.resized(console.width());
            showStatus(true);
            return;
        default: break;
        }
        if (!model.runInProgress()) return;
        if (model.state().is(BuildState::Kind::running)) {
            cancelRequested = true;
            model.cancel();
        } else {
            model.stopNow();
        }
    });

    // Said in the kit's terms rather than the interpreter's ("can't open file"), before
    // anything of a run is claimed or written.
    if (const QString problem = buildToolProblem(Paths::kit(), Paths::helper());
        !problem.isEmpty()) {
        settleChoices();
        err(QStringLiteral("korvane-setup: could not start the build: ") + problem +
            QStringLiteral("; `korvane-setup check` lists what the build needs."));
        given.restore();
        return kExitUnavailable;
    }
    clock.start();
    model.startBuild();
    settleChoices();
    if (!model.runInProgress() && !model.otherBuildText().isEmpty()) {
        // Refused like bad input: nothing started, the earlier choices kept.
        err(model.otherBuildText());
        given.restore();
        return kExitBusy;
    }
    if (model.state().is(BuildState::Kind::idle)) {
        err(
            QStringLiteral("korvane-setup: could not start the build: no Python 3 interpreter "
                           "was found; `korvane-setup check` lists what the build needs."));
        return kExitUnavailable;
    }
    if (model.runInProgress()) QCoreApplication::exec();
    console.clearStatus();
    // The run's end is on the disk before this process goes, so that status tells it.
    model.flushRunRecord(kRecordFlushMs);
    // Quiet hides the progress, never the reason: a failure's lines come before its summary.
    if (quiet && !cancelRequested && !model.state().is(BuildState::Kind::finished)) {
        QStringList lines;
        for (const QString& line : model.log())
            if (!isPagesClosingLine(line)) lines << line;
        for (const QString& line : failingLines(lines)) err(line);
    }
    return sayOutcome(model, cancelRequested, clock.elapsed());
}

}  // namespace kvn::cli
