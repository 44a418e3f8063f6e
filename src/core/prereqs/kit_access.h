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

// Why the build tool cannot be given to the interpreter, in words that finish a sentence:
// "no kit folder at KIT", "no build tool at TOOL", "the build tool TOOL is a folder",
// "the build tool TOOL is not a regular file", "the build tool TOOL cannot be read (REASON)".
// Empty when it is a file this user may read (a link to one counts as the file). Asked
// before the tool is run, so that what the user reads is this and not the interpreter's own
// complaint. Touches the file system: call it off the main thread where it can be.
QString buildToolProblem(const QString& kit, const QString& tool);

}  // namespace kvn
