#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <sys/types.h>
#include <memory>
#include <optional>

namespace kvn {

// The running build tool's process id, which is also its process group id; 0 when none. The
// runner in progress sets it at launch and clears it when its run is over. Main thread only.
pid_t currentBuildPID();
// Tests of the quit path: pretend that the process `pid` is the running build tool.
void setCurrentBuildPID(pid_t pid);

struct RunLink;
struct RunOutput;

// One build tool run at a time: launched in a process group of its own with standard output
// and standard error on one pipe and standard input at end of file, each chunk of output
// written unchanged to the log file as it is read (off the main thread) and split into lines on
// the main thread, one batch per chunk, a cancel escalated from an
// interrupt to a terminate and at last a kill, and the outcome reported once both the exit
// and the end of the output have been seen. Lives on the main thread; a reader and a waiter
// thread per run post their steps to it.
class BuildRunner : public QObject {
    Q_OBJECT
public:
    struct Timing {
        // A cancel sends SIGINT to the group, then SIGTERM this long after if it still runs.
        int cancelEscalationMs = 15000;
        // After the exit, how long to wait for the end of the output: a process the tool
        // started may keep the pipe open long after the tool has gone.
        int outputFallbackMs = 3000;
        // After SIGTERM (from the escalation or from terminate()), SIGKILL this long after if
        // the tool still runs: a tool that ignores both signals cannot keep a run going.
        int killAfterTermMs = 15000;
    };

    struct Request {
        QString program;                    // absolute path of the executable
        QStringList args;                   // arguments after the program name
        std::optional<QByteArrayList> env;  // "NAME=value" entries; nothing: inherit ours
        QString logPath;       // appended to; empty: no log; one that fails: see logFailed
        QByteArray logHeader;  // written to the log file before the tool's bytes
    };

    explicit BuildRunner(QObject* parent = nullptr);
    BuildRunner(const Timing& timing, QObject* parent = nullptr);
    ~BuildRunner() override;

    Timing timing() const { return m_timing; }
    void setTiming(const Timing& timing) { m_timing = timing; }

    // Opens the log file and writes the header, then launches the tool. False when a run is
    // already in progress or the tool could not start (`error`: the system's reason, empty
    // for the former); then no signal follows.
    bool start(const Request& request, QString* error = nullptr);
    // SIGINT to the group, SIGTERM after the escalation delay and SIGKILL after the kill
    // delay, each only if the same run still runs. Every signal goes with a SIGCONT, so a
    // stopped tool wakes up to it. Nothing (false) when no run is in progress or its exit has
    // already been seen.
    bool cancel();
    // A further request to stop: SIGTERM to the group at once, SIGKILL after the kill delay;
    // once SIGTERM has gone out, SIGKILL at once. Returns the signal sent, 0 (nothing) when no
    // run is in progress. The group may outlive the tool's exit (a process it started still
    // holding the output), and is still ours until the run ends.
    int terminate();
    // On the way out of the front end: SIGINT to the build tool's whole group, not waited
    // for, so that its finished stages stay for a resume. The group is the one
    // currentBuildPID names (set by the run in progress; a quit test sets it). Nothing
    // without a build; a failed kill (the group is gone) is ignored. Only a kill(): safe on
    // the way out of exit() too.
    static void interruptForQuit();
    // Makes an exit() that bypasses the quit (a display plugin that lost its display ends the
    // process at once) a quit for the build: interruptForQuit() runs at exit. The Wayland
    // plugin leaves by _exit(), past every exit hook, right after its warning that the
    // connection broke: that warning runs it too. Once per process; after a quit that ran
    // its course there is no build left to interrupt.
    static void interruptForQuitAtExit();
    // The process group interruptForQuit() signals for a build whose tool has `buildPid`, or
    // 0 for none: only a real group that is not `ownGroup`. kill(0, ...) would hit our own
    // group, kill(-1, ...) every process we may signal, and a negative pid turned positive
    // a single stranger.
    static pid_t groupToInterrupt(pid_t buildPid, pid_t ownGroup);
    // Launched and not yet finished.
    bool inProgress() const;
    // The running tool's process id (and group id) while in progress, else 0. It stays ours
    // until the run has finished: the exit is seen without reaping the child.
    pid_t pid() const;

signals:
    // The lines of the run in progress that one chunk of output completed, in order, each
    // decoded from UTF-8 (invalid sequences as U+FFFD) and without its line feed. One signal
    // per chunk, not per line: a flooding tool's lines cost their receivers one call per batch.
    void outputLines(const QStringList& lines);
    // After each chunk of the run in progress: the line being written since the last line
    // feed, decoded as outputLines' are (empty when none). Carriage-return progress shows
    // through it as it comes; any chunk at all, even one that changes nothing shown, is a
    // sign of life.
    void outputPartial(const QString& partial);
    // Lines from a run that has finished, written by a process it left behind that still
    // holds its output: not part of any run in progress and not written to the log file.
    void strayLines(const QStringList& lines);
    // The tool had not stopped and was sent `signal` (SIGTERM or SIGKILL): `byTimer` when
    // the escalation's delay ran out, else asked for through terminate().
    void escalated(int signal, bool byTimer);
    // The run is over: its exit has been seen and its output has ended (or the fallback
    // delay passed). `status` is the exit code, or the number of the signal that ended it.
    void ended(qint32 status, bool bySignal);
    // The log file could not be opened or written (`reason`: the system's words, or that the
    // path is not a regular file). At most once per run, after the run's start; the run goes
    // on without the file.
    void logFailed(const QString& reason);

private:
    // Main-thread steps, posted by the run's reader and waiter threads and by timers. Each
    // carries the id of its own run, so that a late step never acts on a newer one.
    void chunkStep(quint64 runId, RunOutput& out, const QByteArray& chunk);
    void outputEndStep(quint64 runId, RunOutput& out);
    void exitStep(quint64 runId, qint32 status, bool bySignal);
    void fallbackStep(quint64 runId);
    // Ends the run once both its exit and the end of its output have been seen.
    void finishIfEnded();
    void escalateCancel(quint64 runId);
    void killIfRunning(quint64 runId);
    // SIGCONT, then `signal`, to the run's group.
    void signalGroup(int signal);
    void scheduleKill();
    // Starts the reader and the waiter thread of the launched child.
    void watch(int outFd);

    Timing m_timing;
    quint64 m_runId = 0;  // the latest launched run; posted steps carry the id of their own
    pid_t m_pid = -1;     // the child, while a run is in progress
    bool m_outputClosed = false;
    std::optional<qint32> m_exitStatus;
    bool m_exitBySignal = false;
    bool m_termSent = false;  // this run has been sent SIGTERM
    // The run's output stream, shared with its posted steps: output that arrives after the
    // run finished is split on its own and never mixes with the bytes of a newer run.
    std::shared_ptr<RunOutput> m_output;
    // What the threads of every run share with this runner; cleared when it goes away.
    std::shared_ptr<RunLink> m_link;
};

}  // namespace kvn
