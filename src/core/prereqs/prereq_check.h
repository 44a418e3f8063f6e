#pragma once

#include "core/model/types.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

namespace kvn {

// The prerequisite check: the platform's developer-tools probe, then the build tool's
// `check` command, off the main thread, within a time and a size bound. A newer check
// replaces the one in flight, whose processes are ended and whose result is dropped; so does
// the check object going away (at quit), so that no pool thread is left waiting on a child.
class PrereqCheck : public QObject {
    Q_OBJECT
public:
    struct Limits {
        qint64 timeoutMs = 60000;           // the probe and the tool's check together
        qint64 maxBytes = 8 * 1024 * 1024;  // the tool's reply
    };

    explicit PrereqCheck(QObject* parent = nullptr);
    ~PrereqCheck() override;

    Limits limits() const { return m_limits; }
    void setLimits(const Limits& limits) { m_limits = limits; }

    // Starts a check with the platform table and the build tool of this moment, ending the
    // one in flight. Publishes once, unless a newer check or the object's end comes first.
    void run();
    // Whether a check is in flight.
    bool running() const { return m_running; }

signals:
    // `cltInstalled`: the probe succeeded. `prereqs`: the tool's records, or, when it cannot
    // run or its reply is unusable, one record for the developer tools. `message`: empty
    // when the tool answered with exit status 0; else why its answer is missing ("The kit's
    // check gave no answer: no build tool at TOOL.", "...: it exited with status 1.", "...: it
    // did not answer within 60 s.") or, when it listed records but failed, its status. A
    // message means the records are not a successful check's, whatever they say.
    void published(bool cltInstalled, const QList<kvn::Prereq>& prereqs, const QString& message);

private:
    Limits m_limits;
    // The check in flight: set to stop it. Shared with its pool job.
    std::shared_ptr<std::atomic<bool>> m_stop;
    quint64 m_latest = 0;
    bool m_running = false;
};

}  // namespace kvn
