#include "core/platform/signal_state.h"

#include <pthread.h>
#include <csignal>

namespace kvn {

void resetInheritedSignalState() {
    // (An ignored SIGPIPE is harmless: we write only to files, and children get default
    // dispositions anyway.)
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGCHLD, &action, nullptr);
    // A file-size limit (ulimit -f) reached by the log would otherwise end us at once, with
    // the tool running on alone; ignored, the write fails with EFBIG and is said like a full
    // disk. The build tool gets the default back (proc::spawn resets every disposition).
    action.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace kvn
