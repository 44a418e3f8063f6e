#pragma once

#include "core/runner/run_claim.h"
#include "core/runner/run_record.h"

#include <QString>
#include <QTimer>

#include <optional>

namespace kvn {

// The model's private state for the one build a user may run at a time (model_run_claim.cpp).
struct ClaimState {
    ClaimState();

    RunClaim claim;
    RunRecord record;  // the run in progress, as last written
    QString frontEnd = QStringLiteral("window");
    // The holder last seen, while the build is held elsewhere; stopOtherBuild() acts on it.
    std::optional<RunRecord> holder;
    QTimer poll;  // the next look at the holder, while there is one
    bool probing = false;
    // The text says why the last start was refused (no usable build tool, a lock that cannot
    // be taken), not who holds the build: a look that finds the build free leaves it.
    bool refused = false;
};

}  // namespace kvn
