#pragma once

#include "core/model/types.h"

#include <QList>
#include <QObject>

namespace kvn {

// The prerequisite check: the platform's developer-tools probe, then the build tool's
// `check` command, off the main thread. Every run publishes its result on the main thread,
// unless the check object is gone by then.
class PrereqCheck : public QObject {
    Q_OBJECT
public:
    explicit PrereqCheck(QObject* parent = nullptr);

    // Starts a check with the platform table and the build tool of this moment. Runs may
    // overlap; each publishes once, in the order they finish.
    void run();

signals:
    // `cltInstalled`: the probe succeeded. `prereqs`: the tool's records, or, when it cannot
    // run or its reply is unusable, one record for the developer tools.
    void published(bool cltInstalled, const QList<kvn::Prereq>& prereqs);
};

}  // namespace kvn
