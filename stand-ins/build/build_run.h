#pragma once

// Stand-in used only while the build runner is not on this branch: the model needs the
// type to be complete. The real header in src/build replaces it.
namespace kvn {
class BuildRun {};
}  // namespace kvn
