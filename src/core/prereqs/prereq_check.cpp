#include "core/prereqs/prereq_check.h"

#include "core/model/paths.h"
#include "core/platform/platform_table.h"
#include "core/platform/pool.h"
#include "core/prereqs/check_reply.h"
#include "core/prereqs/run_capture.h"

#include <utility>

namespace kvn {

namespace {

struct CheckResult {
    bool clt = false;
    QList<Prereq> list;
};

Prereq fallbackRecord(const PlatformTable& table, bool clt) {
    Prereq p;
    p.id = QStringLiteral("clt");
    p.title = table.fallbackTitle;
    p.ok = clt;
    p.required = true;
    p.detail = clt ? QStringLiteral("installed")
                   : QStringLiteral("not installed; install these first, then Check again");
    p.fix = table.fallbackFix;
    return p;
}

}  // namespace

PrereqCheck::PrereqCheck(QObject* parent) : QObject(parent) {}

void PrereqCheck::run() {
    const PlatformTable table = platform();
    const QString tool = Paths::helper();

    Pool::runThenCallBack(
        this,
        [table, tool] {
            CheckResult r;
            r.clt = runCapture(table.probeProgram, table.probeArgs).status == 0;
            if (const auto python = Paths::helperPython(r.clt)) {
                const CaptureResult check = runCapture(*python, {tool, QStringLiteral("check")});
                // Anything invalid in the output is already U+FFFD in the text.
                if (check.status == 0)
                    r.list = decodeCheckReply(check.output.toUtf8()).value_or(QList<Prereq>());
            }
            if (r.list.isEmpty()) r.list = {fallbackRecord(table, r.clt)};
            return r;
        },
        [this](CheckResult r) { emit published(r.clt, r.list); });
}

}  // namespace kvn
