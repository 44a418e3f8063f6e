#pragma once

namespace kvn {

// The build log as assistive tools find it: read-only multi-line text, read as it is drawn,
// and its find bar as a tool bar inside the window. Registered once per process; calling it
// again does nothing.
void installLogViewAccess();

}  // namespace kvn
