#pragma once

#include <QString>

// What the app writes for itself (its folders, the user defaults file, the build log, the
// run history) holds the full paths of the user's key files and what the next build will
// run with, so it is the user's alone from the moment it exists: folders 0700, files 0600,
// whatever the umask. Only what the app creates is given these modes. A folder or file that
// is already there keeps its mode: it may be the user's own (a ~/Korvane made by hand, a
// settings file shared on purpose), and the app does not change what it did not make.
namespace kvn::privateFiles {

// Creates the folder `path` and the missing folders above it, each with mode 0700. True
// when `path` is a folder afterwards.
bool makeFolder(const QString& path);

// Whether a file's folder is made when missing (makeFolder) or must already be there.
enum class Folder { mustExist, isMade };

// Makes sure that the file at `path` exists before a writer that keeps an existing file's
// mode (QSaveFile, QSettings) writes it: when nothing is there, an empty file is created
// with mode 0600 (in a folder made as `folder` says). Anything already there is left as it
// is. True when a file is there afterwards.
bool prepareFile(const QString& path, Folder folder = Folder::mustExist);

// Whether a writer that replaces the file at `path` by renaming a new one over it
// (QSaveFile, QSettings) may write there, and a reader may read it without waiting: nothing
// is there, a regular file, or a symbolic link that leads to one (whose target is then
// written, the link kept). Anything else is refused: a device, a FIFO, a folder, or a link
// to one of them or to nothing, which such a writer would replace or block on.
bool isRegularOrMissing(const QString& path);

// Opens `path` to append to it, close-on-exec; a missing file is created with mode 0600 in
// the folder, which must exist. A symbolic link at `path` is not followed, and anything but
// a regular file (a FIFO) is refused without waiting: the open fails. Returns the
// descriptor, or -1 with errno set.
int openForAppend(const QString& path);

}  // namespace kvn::privateFiles
