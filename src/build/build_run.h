#pragma once

namespace kvn {

// The private state of one build run: the child, its output buffer, the open log file,
// whether output has ended and the exit status.
class BuildRun {
public:
    // TODO(build): filled in by the build runner.
};

}  // namespace kvn
