#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>

#include <sys/types.h>
#include <optional>

// A small POSIX process layer: posix_spawn with close-on-exec pipes, so that no pipe end
// or other descriptor of ours leaks into any child, and the child starts with default
// signal dispositions and an empty signal mask whatever this process ignores or blocks.
namespace kvn::proc {

enum class StderrTo {
    devNull,  // captures: the child's standard error can neither block it nor mix in
    output,   // builds: standard output and standard error share one pipe
};

enum class StdinFrom {
    inherit,  // the child reads what this process reads
    devNull,  // the child reads end of file at once: no one is there to answer it
};

struct SpawnRequest {
    QString program;                    // absolute path of the executable
    QStringList args;                   // arguments after the program name
    std::optional<QByteArrayList> env;  // "NAME=value" entries, raw bytes; nothing: inherit ours
    StderrTo stderrTo = StderrTo::devNull;
    bool newProcessGroup = false;  // the child leads a new group whose id is its pid
    // A larger output pipe, where the system lets a pipe be sized (0: its default). A child
    // that prints fast then goes on writing while the reader gathers a batch.
    int outputPipeBytes = 0;
    StdinFrom stdinFrom = StdinFrom::inherit;
};

struct Spawned {
    pid_t pid = -1;  // -1: the child could not start
    int outFd = -1;  // read end of the child's output pipe (close-on-exec); caller closes
    int error = 0;   // errno when pid is -1 (systemErrorText: the OS's reason)
};

Spawned spawn(const SpawnRequest& request);

// Waits for the child to end (EINTR-safe) and reaps it. Returns its exit code, or the
// number of the signal that ended it.
int waitForExit(pid_t pid);

// How a child ended, seen without reaping it.
struct ExitSeen {
    qint32 status = -1;     // the exit code, or the number of the signal that ended it; -1:
                            // the wait failed (not our child)
    bool bySignal = false;  // a signal ended it
};

// Waits until the child ends without reaping it (EINTR-safe): its pid, and so its process
// group id, stays ours until the caller reaps it, so that a signal sent meanwhile can never
// reach a stranger that was given a recycled pid. Blocks for as long as the child runs.
ExitSeen waitWithoutReaping(pid_t pid);

// Waits for a child's exit on a descriptor where the system gives one (a pidfd, a kqueue),
// so that a bounded wait wakes at the exit rather than at the next look. Never reaps.
class ExitWatch {
public:
    explicit ExitWatch(pid_t pid);
    ~ExitWatch();
    ExitWatch(const ExitWatch&) = delete;
    ExitWatch& operator=(const ExitWatch&) = delete;

    // Waits up to `ms` milliseconds (0: only looks) for the child to end. True once it has
    // ended, or is not our child (nothing left to wait for).
    bool wait(int ms);

private:
    bool ended() const;

    pid_t m_pid;
    int m_fd = -1;    // readable (Linux) or with an event (macOS) once the child has ended
    int m_pause = 1;  // without a descriptor: the next pause between looks, in ms
};

// Reads until end of file (EINTR-safe), appending to `out`. Returns false on a read error.
bool readToEnd(int fd, QByteArray* out);

// One read of at most `size` bytes, retried on EINTR. 0 at end of file, -1 on error.
qint64 readSome(int fd, char* buffer, qint64 size);

// Writes all bytes, retried on EINTR and short writes. False on error (e.g. a full disk).
bool writeAll(int fd, const char* data, qint64 size);

void closeFd(int fd);

// The process environment with one variable set (added, or replacing any value).
QByteArrayList environmentWith(const QByteArray& name, const QByteArray& value);

}  // namespace kvn::proc
