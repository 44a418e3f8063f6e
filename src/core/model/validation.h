#pragma once

#include "core/model/choices.h"

#include <QString>

namespace kvn {

// What is wrong with a choice's value under the rule of its kind.
enum class ChoiceFault {
    none,
    notChosen,    // empty, where a value is required
    notThere,     // no file (or, for a folder, no folder) at the path
    isFolder,     // a folder where a file is asked for
    notRegular,   // a FIFO, a device or a socket where a file is asked for: never read
    badName,      // nothing there, and the name is not valid UTF-8: it was lost in decoding
    wrongType,    // a file without the one extension allowed
    overlapsKit,  // a build folder that is, holds or lies inside a kit folder
};

struct ChoiceVerdict {
    ChoiceFault fault = ChoiceFault::none;
    QString kitPath;  // with overlapsKit: that kit folder, normalised
};

// The rule of `choice`'s kind applied to `value`. A file or folder is tested exactly as
// given (no tilde expansion, no trimming); the build folder's kit check resolves the path.
// A resolution is not judged here: the command line reads it through storedResolution, and
// a saved value that names none stays as it is.
ChoiceVerdict checkChoice(const Choice& choice, const QString& value);

// Whether a build folder's path has spaces: the build is only tested without (a warning,
// never a fault).
bool hasSpaces(const QString& path);

// An absolute path without "." or ".." components, without a trailing slash, with
// symbolic links resolved as far as the path exists. With `expandTilde`, a leading "~" or
// "~user" is replaced by that home folder first. Relative paths start at the working folder.
QString normalizedPath(const QString& path, bool expandTilde);

// Whether two normalised paths are the same, or one lies inside the other.
bool pathsOverlap(const QString& a, const QString& b);

}  // namespace kvn
