#pragma once

#include <QString>

namespace kvn::fileops {

// Creates a folder and any missing parents (an existing folder is fine). On failure returns
// false with the OS reason in *error.
bool makeFolders(const QString& path, QString* error);

// Whether items can be added to and removed from the folder (write permission on a
// writable file system). When not, false with the OS reason in *error: "Read-only file
// system", "Permission denied". A move that tried anyway would fail later with a reason of
// its own fallback (a rename across file systems), not the real one.
bool canChangeFolder(const QString& folder, QString* error);

// Whether anything, even a dangling symbolic link, exists at the path.
bool existsNoFollow(const QString& path);

// Moves a file or a folder tree to a destination that does not exist yet. Within one file
// system this is a rename; across file systems the tree is copied (modes and symbolic links
// kept) and the source removed only once the copy is complete. On failure the source is
// untouched, a partial copy is removed, and *error holds the OS reason.
bool moveItem(const QString& source, const QString& destination, QString* error);

}  // namespace kvn::fileops
