#pragma once

namespace kvn {

// The stage chips as assistive tools find them: a list named "Build stages" with one
// read-only item per stage, named by the stage and described by its state. Registered
// once per process; calling it again does nothing.
void installStageChipsAccess();

}  // namespace kvn
