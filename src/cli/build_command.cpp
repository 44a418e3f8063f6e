#include "cli/commands.h"

#include "cli/choices.h"
#include "cli/console.h"
#include "cli/exit_status.h"
#include "cli/output.h"
#include "core/model/model.h"
#include "core/platform/signal_pipe.h"

#include <QCoreApplication>

#include <sys/types.h>
#include <csignal>

namespace kvn::cli {

namespace {

// How long an exiting build waits for its run record to reach the disk.
constexpr int kRecordFlushMs = 10000;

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

}  // namespace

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
    // so that the tool is never left running alone. A signal ignored when this started
    // stays ignored: under nohup a hang-up, in a background job Ctrl-C, is not for us.
    // Ctrl-Z stops the tool's group with this process, and both continue together; the
    // status line follows the terminal's width.
    SignalPipe signals_({SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGWINCH},
                        SignalPipe::Ignored::keepIgnored);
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
            showStatus();
            return;
        case SIGCONT:
            if (group > 0) ::kill(-group, SIGCONT);
            showStatus();
            return;
        case SIGWINCH: showStatus(); return;
        default: break;
        }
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

}  // namespace kvn::cli
