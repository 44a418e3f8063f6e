#include "core/platform/process.h"

#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

#if defined(__APPLE__)
#include <sys/event.h>
#elif defined(__linux__)
#include <sys/syscall.h>
#endif

extern char** environ;

namespace kvn::proc {

namespace {

// Moves a descriptor to 3 or above. When this process was started with 0, 1 or 2 closed,
// a new pipe can land there, and dup2 onto the same number would keep close-on-exec set.
int aboveStdio(int fd) {
    if (fd > 2) return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return moved;
}

bool makePipe(int fds[2]) {
#if defined(__APPLE__)
    // macOS has no pipe2. The flag is set right after; children of this layer start with
    // POSIX_SPAWN_CLOEXEC_DEFAULT, so none of them can inherit an end in between.
    if (::pipe(fds) != 0) return false;
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
#else
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
#endif
    fds[0] = aboveStdio(fds[0]);
    fds[1] = aboveStdio(fds[1]);
    if (fds[0] < 0 || fds[1] < 0) {
        const int saved = errno;
        if (fds[0] >= 0) ::close(fds[0]);
        if (fds[1] >= 0) ::close(fds[1]);
        errno = saved;
        return false;
    }
    return true;
}

struct CStrings {
    std::vector<QByteArray> storage;
    std::vector<char*> pointers;
    void add(const QByteArray& s) { storage.push_back(s); }
    char** finish() {
        pointers.clear();
        for (QByteArray& s : storage) pointers.push_back(s.data());
        pointers.push_back(nullptr);
        return pointers.data();
    }
};

}  // namespace

Spawned spawn(const SpawnRequest& request) {
    Spawned result;
    int fds[2] = {-1, -1};
    if (!makePipe(fds)) {
        result.error = errno;
        return result;
    }
#ifdef F_SETPIPE_SZ
    // Only a hint: above the system's limit the pipe keeps its size.
    if (request.outputPipeBytes > 0) (void)::fcntl(fds[1], F_SETPIPE_SZ, request.outputPipeBytes);
#endif

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);

    if (request.stdinFrom == StdinFrom::devNull)
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    if (request.stderrTo == StderrTo::output)
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // Close-on-exec only covers the descriptors we open ourselves: ones this process
        // inherited, or that a library opened without the flag, would reach the child too.
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif

    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
#ifdef POSIX_SPAWN_CLOEXEC_DEFAULT
    // macOS: only the descriptors named by file actions survive, so name standard input.
    flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
    if (request.stdinFrom == StdinFrom::inherit)
        posix_spawn_file_actions_addinherit_np(&actions, STDIN_FILENO);
#endif
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attr, &all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    if (request.newProcessGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&attr, 0);
    }
    posix_spawnattr_setflags(&attr, flags);

    const QByteArray program = QFile::encodeName(request.program);
    CStrings argv;
    argv.add(program);
    for (const QString& a : request.args) argv.add(QFile::encodeName(a));
    CStrings envp;
    char** envPointer = environ;
    if (request.env) {
        for (const QByteArray& e : *request.env) envp.add(e);
        envPointer = envp.finish();
    }

    pid_t pid = -1;
    const int rc =
        ::posix_spawn(&pid, program.constData(), &actions, &attr, argv.finish(), envPointer);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(fds[1]);

    if (rc != 0) {
        ::close(fds[0]);
        result.error = rc;
        return result;
    }
    result.pid = pid;
    result.outFd = fds[0];
    return result;
}

int waitForExit(pid_t pid) {
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, 0);
        if (r == pid) break;
        if (r < 0 && errno == EINTR) continue;
        return -1;  // not our child, or already reaped
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return WTERMSIG(status);
    return -1;
}

ExitSeen waitWithoutReaping(pid_t pid) {
    siginfo_t info;
    for (;;) {
        std::memset(&info, 0, sizeof info);
        if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) == 0) break;
        if (errno != EINTR) return {};
    }
    // si_status is the exit code for CLD_EXITED and the signal number otherwise.
    return {info.si_status, info.si_code != CLD_EXITED};
}

ExitWatch::ExitWatch(pid_t pid) : m_pid(pid) {
#if defined(__APPLE__)
    m_fd = ::kqueue();  // never inherited by a child
    if (m_fd >= 0) {
        struct kevent change;
        EV_SET(&change, pid, EVFILT_PROC, EV_ADD, NOTE_EXIT, 0, nullptr);
        // Refused for a child that has already ended: then the first look sees that.
        if (::kevent(m_fd, &change, 1, nullptr, 0, nullptr) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
#elif defined(__linux__) && defined(SYS_pidfd_open)
    // Close-on-exec always. -1 before Linux 5.3: then wait() looks at growing intervals.
    m_fd = int(::syscall(SYS_pidfd_open, pid, 0));
#endif
}

ExitWatch::~ExitWatch() { closeFd(m_fd); }

bool ExitWatch::ended() const {
    siginfo_t info;
    for (;;) {
        // Zeroed first: with WNOHANG, a child still running leaves si_pid as it was.
        std::memset(&info, 0, sizeof info);
        if (::waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0)
            return info.si_pid != 0;
        if (errno != EINTR) return true;
    }
}

bool ExitWatch::wait(int ms) {
    if (ended()) return true;
    if (ms <= 0) return false;
    if (m_fd >= 0) {
        // An interrupted wait returns early; the caller waits again for what is left.
#if defined(__APPLE__)
        struct kevent event;
        const timespec timeout{ms / 1000, long(ms % 1000) * 1000000L};
        (void)::kevent(m_fd, nullptr, 0, &event, 1, &timeout);
#else
        pollfd p{m_fd, POLLIN, 0};
        (void)::poll(&p, 1, ms);
#endif
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(m_pause, ms)));
        m_pause = std::min(m_pause * 2, 50);
    }
    return ended();
}

qint64 readSome(int fd, char* buffer, qint64 size) {
    for (;;) {
        const ssize_t n = ::read(fd, buffer, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

bool readToEnd(int fd, QByteArray* out) {
    char buffer[65536];
    for (;;) {
        const qint64 n = readSome(fd, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) return false;
        out->append(buffer, n);
    }
}

bool writeAll(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

void closeFd(int fd) {
    if (fd >= 0) ::close(fd);
}

QByteArrayList environmentWith(const QByteArray& name, const QByteArray& value) {
    // Raw bytes throughout, so that variables that are not valid text reach the child intact.
    QByteArrayList env;
    const QByteArray prefix = name + '=';
    for (char** e = environ; e && *e; ++e) {
        const QByteArray entry(*e);
        if (!entry.startsWith(prefix)) env.append(entry);
    }
    env.append(prefix + value);
    return env;
}

}  // namespace kvn::proc
