/*
 * Runs the check as a pool job and publishes its outcome through a callback. The job works on
 * copies of the platform table, tool path and limits, and shares only the stop flag with the
 * object. It probes the developer tools, then asks the build tool if there is a Python to run it,
 * and falls back to one record when no list comes out. Each run takes a new number, which the
 * callback compares before it publishes.
 */
#include "core/prereqs/prereq_check.h"

#include "core/model/paths.h"
#include "core/platform/platform_table.h"
#include "core/platform/pool.h"
#include "core/prereqs/check_reply.h"
#include "core/prereqs/run_capture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <utility>

namespace kvn {

namespace {

struct CheckResult {
    bool clt = false;
    QList<Prereq> list;
    QString message;
};

Prereq fallbackRecord(const PlatformTable& table, bool clt) {
    Prereq p;
    p.id = QStringLiteral("clt");
    p.title = table.fallbackTitle;
    p.ok = clt;
    p.required = true;
    p.detail =
        clt ? QCoreApplication::translate("kvn::PrereqCheck", "installed")
            : QCoreApplication::translate("kvn::PrereqCheck",
                                          "not installed; install these first, then Check again");
    p.fix = table.fallbackFix;
    return p;
}

// Rounds a part of a second up, so 1500 ms reads as 2 s. Ends other than the two bounds give an
// empty text, which run() takes as leave to go on.
QString boundMessage(CaptureResult::End end, const PrereqCheck::Limits& limits) {
    switch (end) {
    case CaptureResult::End::timedOut:
        return QCoreApplication::translate("kvn::PrereqCheck",
                                           "The prerequisite check did not answer within %1 s.")
            .arg((limits.timeoutMs + 999) / 1000);
    case CaptureResult::End::tooLarge:
        return QCoreApplication::translate("kvn::PrereqCheck",
                                           "The prerequisite check sent more than %1 MB.")
            .arg(limits.maxBytes / (1024 * 1024));
    default: return {};
    }
}

}  // namespace

PrereqCheck::PrereqCheck(QObject* parent) : QObject(parent) {}

PrereqCheck::~PrereqCheck() {
    // The pool job ends its child and returns; its result has no one to go to.
    if (m_stop) m_stop->store(true, std::memory_order_release);
}

void PrereqCheck::run() {
    if (m_stop) m_stop->store(true, std::memory_order_release);
    // A new flag rather than a reset one: the earlier job still holds the old flag and must go on
    // seeing it set.
    m_stop = std::make_shared<std::atomic<bool>>(false);
    const quint64 id = ++m_latest;
    m_running = true;

    const PlatformTable table = platform();
    const QString tool = Paths::helper();
    const Limits limits = m_limits;

    Pool::runThenCallBack(
        this,
        [table, tool, limits, stop = m_stop] {
            CheckResult r;
            // One deadline for both: the probe is part of what the user waits for.
            const QDeadlineTimer deadline(limits.timeoutMs);
            CaptureLimits bounds;
            // A plain pointer is enough, as the job's own share keeps the flag alive after the
            // object lets go of it.
            bounds.stop = stop.get();
            bounds.timeoutMs = deadline.remainingTime();
            const CaptureResult probe = runCapture(table.probeProgram, table.probeArgs, bounds);
            r.clt = probe.end == CaptureResult::End::exited && probe.status == 0;
            r.message = boundMessage(probe.end, limits);
            const auto python = Paths::helperPython(r.clt);
            if (python && r.message.isEmpty() && !stop->load()) {
                // runCapture() reads a negative time as no limit, hence the floor of 0. After a
                // probe of 45 s out of 60, the tool has 15 s left.
                bounds.timeoutMs = std::max<qint64>(0, deadline.remainingTime());
                bounds.maxBytes = limits.maxBytes;
                const CaptureResult check =
                    runCapture(*python, {tool, QStringLiteral("check")}, bounds);
                r.message = boundMessage(check.end, limits);
                // Anything invalid in the output is already U+FFFD in the text.
                if (check.end == CaptureResult::End::exited && check.status == 0)
                    r.list = decodeCheckReply(check.output.toUtf8()).value_or(QList<Prereq>());
            }
            // A valid but empty reply ends here too, so the published list has at least one
            // record.
            if (r.list.isEmpty()) r.list = {fallbackRecord(table, r.clt)};
            return r;
        },
        [this, id](CheckResult r) {
            // A newer check replaced this one: only the latest answers.
            if (id != m_latest) return;
            // Cleared before the signal, so that a slot may call run() again without its new state
            // being overwritten.
            m_running = false;
            emit published(r.clt, r.list, r.message);
        });
}

}  // namespace kvn
