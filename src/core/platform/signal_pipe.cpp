/*
 * Carries signals out of the handler into the Qt event loop through a pipe kept in globals, since
 * a handler is given no object to work on. The constructor chooses the signals, opens the pipe and
 * connects its notifier, and only then installs onSignal, which writes the signal's number as one
 * byte. drain reads the bytes back and emits received for each. The destructor restores the
 * earlier dispositions before it closes the pipe, so that a late signal does not find a closed
 * descriptor.
 */
#include "core/platform/signal_pipe.h"

#include <QList>
#include <QSocketNotifier>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace kvn {

namespace {

int g_pipe[2] = {-1, -1};
struct sigaction g_previous[NSIG];

// Runs inside the signal handler: only async-signal-safe calls.
void onSignal(int signalNumber) {
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = static_cast<char>(signalNumber);
    [[maybe_unused]] const auto written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

SignalPipe::SignalPipe(std::initializer_list<int> signalNumbers, QObject* parent)
    : QObject(parent) {
    for (const int s : signalNumbers) {
        struct sigaction current = {};
        if (::sigaction(s, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        m_signals.append(s);
    }
    if (::pipe(g_pipe) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        // With the list empty, watches() answers false and the destructor restores nothing.
        m_signals.clear();
        return;
    }
    for (const int fd : g_pipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalPipe::drain);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int s : m_signals) ::sigaction(s, &action, &g_previous[s]);
}

void SignalPipe::takeDefaultAction(int signalNumber) {
    if (!m_signals.contains(signalNumber)) return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    struct sigaction ours = {};
    ::sigaction(signalNumber, &action, &ours);
    // A blocked signal would stay pending after raise and reach our handler once that is restored;
    // unblocked, it takes its default action inside raise.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    sigset_t before;
    ::pthread_sigmask(SIG_UNBLOCK, &only, &before);
    ::raise(signalNumber);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ::sigaction(signalNumber, &ours, nullptr);
}

SignalPipe::~SignalPipe() {
    for (const int s : m_signals) ::sigaction(s, &g_previous[s], nullptr);
    delete m_notifier;
    for (int& fd : g_pipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

void SignalPipe::drain() {
    char bytes[16];
    for (;;) {
        const ssize_t n = ::read(g_pipe[0], bytes, sizeof bytes);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            return;
        }
        for (ssize_t i = 0; i < n; ++i) emit received(int(static_cast<unsigned char>(bytes[i])));
    }
}

}  // namespace kvn
