#pragma once

#include "core/runner/build_lock.h"
#include "core/runner/run_record.h"

#include <QString>

#include <memory>
#include <optional>

namespace kvn {

// A front end's claim on the one build a user may run at a time: the build lock, held from
// the start of a run to its end, and the run record, written at the start, at each stage and
// at the end. The record is written off the calling thread, in order, the latest replacing
// any not yet written; the lock is let go only after the end has been written, so that the
// next run's record never comes before this one's end.
class RunClaim {
public:
    // Who holds the build when a claim is refused.
    struct Holder {
        enum class Kind {
            free,      // nobody: a build may start
            running,   // another front end runs a build
            stopping,  // a run whose front end has gone: its tool has not ended yet
            unusable,  // the lock cannot be taken at all (a home folder that cannot be written)
        };
        Kind kind = Kind::free;
        std::optional<RunRecord> record;  // the holder's record, when there is one
        // The sentence for the user: "A build is already running (started 14:02 by the
        // command line, process 4711)." or "The previous build is still stopping (stage 7 of
        // 13: lift). It will be ready to resume when it has stopped."
        QString text;
        // The holder is a run whose front end has gone and whose group is its own still:
        // stopStopping() may end it.
        bool stoppable = false;
    };

    explicit RunClaim(QString lockPath = BuildLock::defaultPath(),
                      QString recordPath = RunRecord::defaultPath());
    ~RunClaim();
    RunClaim(const RunClaim&) = delete;
    RunClaim& operator=(const RunClaim&) = delete;

    // Takes the build for a run and writes `record` as its first record. Refused (false,
    // `holder` says who has it, nothing written) while another front end's build or a
    // previous run's tool holds it. A lock that cannot be taken at all (a home folder that
    // cannot be written) refuses the build too (`unusable`): unguarded, a second front end
    // could start a build beside it.
    bool claim(const RunRecord& record, Holder* holder);
    // Replaces the record (the stage moved, the tool started).
    void update(const RunRecord& record);
    // Writes the run's last record, then lets the build go.
    void end(const RunRecord& record);
    // Waits at most `timeoutMs` for the records queued so far to be written. True when all
    // were (a front end about to exit).
    bool flush(int timeoutMs);

    // Who holds the build at these paths now. Reads only; any thread, may block on the disk.
    static Holder probe(const QString& lockPath = BuildLock::defaultPath(),
                        const QString& recordPath = RunRecord::defaultPath());
    // Ends a stopping run at once: SIGKILL to its process group, only when the record at
    // `recordPath` is still the run `seen` (same start and group), its front end is gone and
    // the group is still its own. True when sent. Any thread.
    static bool stopStopping(const RunRecord& seen,
                             const QString& recordPath = RunRecord::defaultPath());

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

}  // namespace kvn
