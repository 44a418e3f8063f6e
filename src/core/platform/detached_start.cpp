#include "core/platform/detached_start.h"

#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <vector>

extern char** environ;

namespace kvn {

namespace {

// Everything the child needs, made before the fork: after it, a process with threads may
// only make async-signal-safe calls.
struct Prepared {
    QByteArray program;
    QByteArray workingDir;
    std::vector<QByteArray> storage;
    std::vector<char*> argv;
};

[[noreturn]] void failInChild(int reportFd, int error) {
    (void)!::write(reportFd, &error, sizeof error);
    ::_exit(127);
}

// In the grandchild: what this process was handed (a signal ignored by a launcher, SIGXFSZ
// ignored by our own start-up, a blocked mask) is not the started program's to inherit.
// Every disposition goes back to its default and nothing stays blocked, as for the build
// tool; then the program replaces us.
[[noreturn]] void execInChild(const Prepared& p, int reportFd) {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal)
        (void)::sigaction(signal, &action, nullptr);  // SIGKILL, SIGSTOP: refused, fine
    sigset_t none;
    sigemptyset(&none);
    (void)::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (!p.workingDir.isEmpty() && ::chdir(p.workingDir.constData()) != 0)
        failInChild(reportFd, errno);
    ::execve(p.program.constData(), p.argv.data(), environ);
    failInChild(reportFd, errno);
}

}  // namespace

bool startDetached(const DetachedCommand& command) {
    // Looked up on PATH as a shell would, when it names no folder.
    const QString program = command.program.contains(QLatin1Char('/'))
                                ? command.program
                                : QStandardPaths::findExecutable(command.program);
    if (program.isEmpty()) return false;
    Prepared p;
    p.program = QFile::encodeName(program);
    p.workingDir = QFile::encodeName(command.workingDir);
    p.storage.push_back(QFile::encodeName(command.program));
    for (const QString& a : command.args) p.storage.push_back(QFile::encodeName(a));
    for (QByteArray& s : p.storage) p.argv.push_back(s.data());
    p.argv.push_back(nullptr);

    // The start's outcome comes back through a close-on-exec pipe: closed by a successful
    // exec, an error number written before a failed one ends the child.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return false;
    const pid_t middle = ::fork();
    if (middle < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (middle == 0) {
        // A session of its own, and a parent that exits at once: the program is nobody's
        // child here, outlives us, and is reaped by the system.
        ::close(report[0]);
        ::setsid();
        const pid_t child = ::fork();
        if (child < 0) failInChild(report[1], errno);
        if (child == 0) execInChild(p, report[1]);
        ::_exit(0);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {}
    int error = 0;
    ssize_t got;
    while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {}
    ::close(report[0]);
    return got == 0;
}

}  // namespace kvn
