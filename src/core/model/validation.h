#pragma once

#include <QString>

namespace kvn {

// An absolute path without "." or ".." components, without a trailing slash, with
// symbolic links resolved as far as the path exists. With `expandTilde`, a leading "~" or
// "~user" is replaced by that home folder first. Relative paths start at the working folder.
QString normalizedPath(const QString& path, bool expandTilde);

// Whether two normalised paths are the same, or one lies inside the other.
bool pathsOverlap(const QString& a, const QString& b);

}  // namespace kvn
