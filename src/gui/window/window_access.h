#pragma once

namespace kvn {

// The window as assistive tools find it: its top level a frame named by its title, and its
// own close, minimise and maximise buttons that a tool can press. Registered once per
// process; calling it again does nothing.
void installWindowAccess();

}  // namespace kvn
