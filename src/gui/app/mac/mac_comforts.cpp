#include "gui/app/mac/mac_comforts.h"

#include "core/comforts/mac_commands.h"
#include "core/platform/pool.h"
#include "core/platform/process.h"

#include <signal.h>
#include <memory>
#include <mutex>

namespace kvn {

struct HelperChild {
    std::mutex lock;
    pid_t pid = -1;
    bool ended = false;
};

namespace {

// Starts a system command (caffeinate, osascript) and reaps it on a thread of its own
// whenever it ends (caffeinate lasts the whole build), so that no zombie stays and the main
// thread never waits. The reaper first sees the exit without reaping, then marks the child
// ended under the lock and only then reaps it: a signal sent under the same lock to a child
// not yet marked ended cannot reach a reused pid.
std::shared_ptr<HelperChild> startReaped(const QString& program, const QStringList& args) {
    const proc::Spawned spawned =
        proc::spawn({program, args, std::nullopt, proc::StderrTo::devNull, false});
    if (spawned.pid <= 0) return nullptr;
    proc::closeFd(spawned.outFd);
    auto child = std::make_shared<HelperChild>();
    child->pid = spawned.pid;
    Pool::runLong([child] {
        proc::waitWithoutReaping(child->pid);
        const std::lock_guard lock(child->lock);
        child->ended = true;
        proc::waitForExit(child->pid);
    });
    return child;
}

}  // namespace

std::unique_ptr<DesktopComforts> makeDesktopComforts(QObject* parent) {
    return std::make_unique<MacComforts>(parent);
}

MacComforts::~MacComforts() { releaseAwake(); }

void MacComforts::keepAwake(const QString&, qint64 toolPid) {
    if (m_caffeinate) return;
    m_caffeinate = startReaped(mac::caffeinateProgram, mac::caffeinateArguments(toolPid));
}

void MacComforts::releaseAwake() {
    if (!m_caffeinate) return;
    {
        // It may have ended with the tool already (caffeinate -w).
        const std::lock_guard lock(m_caffeinate->lock);
        if (!m_caffeinate->ended) ::kill(m_caffeinate->pid, SIGTERM);
    }
    m_caffeinate.reset();
}

void MacComforts::notify(const QString& title, const QString& body) {
    startReaped(mac::osascriptProgram,
                {QStringLiteral("-e"), mac::notificationScript(title, body)});
}

void MacComforts::setLauncherProgress(std::optional<double>) {}

}  // namespace kvn
