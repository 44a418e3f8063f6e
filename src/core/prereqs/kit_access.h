#pragma once

#include <QString>

namespace kvn {

// Whether users other than this one (and the system's own, root) can change what the build
// runs: the kit folder, the folders above it, the build tool's folder, or a file in it (the
// tool and the modules it loads). An entry can be changed by others when it belongs to
// another user, or when its group or others may write to it; a folder above the kit with
// the sticky bit (/tmp) lets nobody replace what is not theirs, and counts as closed.
// Empty when nothing is open to others; otherwise the one warning to show:
// "The kit folder KIT can be changed by other users.", followed, when what is open is not
// the kit folder itself, by "PATH is writable by others." or "PATH belongs to another user."
// Touches the file system: call it off the main thread.
QString kitChangeableWarning(const QString& kit, const QString& tool);

}  // namespace kvn
