#include "core/prereqs/prereq_check.h"

#include "core/model/paths.h"
#include "core/platform/platform_table.h"
#include "core/platform/pool.h"
#include "core/prereqs/check_reply.h"
#include "core/prereqs/kit_access.h"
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

// Why the kit's check gave no answer, said whole: "The kit's check gave no answer: REASON."
QString noAnswer(const QString& reason) {
    return QCoreApplication::translate("kvn::PrereqCheck", "The kit's check gave no answer: %1.")
        .arg(reason);
}

// The reason a capture of the check gave nothing to decode, or empty when it exited.
QString endReason(const CaptureResult& capture, const QString& program,
                  const PrereqCheck::Limits& limits) {
    switch (capture.end) {
    case CaptureResult::End::timedOut:
        return QCoreApplication::translate("kvn::PrereqCheck", "it did not answer within %1 s")
            .arg((limits.timeoutMs + 999) / 1000);
    case CaptureResult::End::tooLarge:
        return QCoreApplication::translate("kvn::PrereqCheck", "it sent more than %1 MB")
            .arg(limits.maxBytes / (1024 * 1024));
    case CaptureResult::End::couldNotStart:
        return QCoreApplication::translate("kvn::PrereqCheck", "%1 could not be started")
            .arg(program);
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
            bounds.stop = stop.get();
            bounds.timeoutMs = deadline.remainingTime();
            const CaptureResult probe = runCapture(table.probeProgram, table.probeArgs, bounds);
            r.clt = probe.end == CaptureResult::End::exited && probe.status == 0;
            // The probe's own failure only means the tools are missing; its bound is the
            // check's too.
            if (probe.end == CaptureResult::End::timedOut)
                r.message = noAnswer(endReason(probe, {}, limits));
            const auto python = Paths::helperPython(r.clt);
            const QString problem =
                r.message.isEmpty() ? buildToolProblem(Paths::kit(), tool) : QString();
            if (!problem.isEmpty()) {
                r.message = noAnswer(problem);
            } else if (!python && r.message.isEmpty()) {
                r.message = noAnswer(QCoreApplication::translate(
                    "kvn::PrereqCheck", "no Python 3 interpreter was found to run it"));
            } else if (r.message.isEmpty() && !stop->load()) {
                bounds.timeoutMs = std::max<qint64>(0, deadline.remainingTime());
                bounds.maxBytes = limits.maxBytes;
                const CaptureResult check =
                    runCapture(*python, {tool, QStringLiteral("check")}, bounds);
                if (const QString reason = endReason(check, *python, limits); !reason.isEmpty()) {
                    r.message = noAnswer(reason);
                } else if (check.end == CaptureResult::End::exited) {
                    // A failure status makes the reply no answer, whatever it listed: the
                    // fallback record stands, and the status is said.
                    // Anything invalid in the output is already U+FFFD in the text.
                    const auto decoded =
                        check.status == 0 ? decodeCheckReply(check.output.toUtf8()) : std::nullopt;
                    if (decoded) r.list = *decoded;
                    if (check.status != 0)
                        r.message = noAnswer(QCoreApplication::translate("kvn::PrereqCheck",
                                                                         "it exited with status %1")
                                                 .arg(check.status));
                    else if (!decoded)
                        r.message = noAnswer(QCoreApplication::translate(
                            "kvn::PrereqCheck", "its reply was not a list of prerequisites"));
                }
            }
            if (r.list.isEmpty()) r.list = {fallbackRecord(table, r.clt)};
            return r;
        },
        [this, id](CheckResult r) {
            // A newer check replaced this one: only the latest answers.
            if (id != m_latest) return;
            m_running = false;
            emit published(r.clt, r.list, r.message);
        });
}

}  // namespace kvn
