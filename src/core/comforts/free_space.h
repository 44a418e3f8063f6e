#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace kvn {

// Free bytes on the volume holding an existing path, or nothing when it cannot be told.
using FreeSpaceSource = std::function<std::optional<qint64>(const QString& existingPath)>;

// The real source: QStorageInfo (bytes available to this user).
FreeSpaceSource storageFreeSpace();

// The path itself when it exists, else its nearest existing parent folder; empty when none
// (a relative or empty path).
QString nearestExistingFolder(const QString& path);

inline constexpr qint64 buildNeedsBytes = 25'000'000'000;  // what a build takes
inline constexpr qint64 lowSpaceBytes = 2'000'000'000;     // below this a run may fail soon

// For the Options page: "Only N GB free on this disk; a build needs about 25 GB." when the
// build folder's volume (or its nearest existing parent's) has less than 25 GB free; empty
// otherwise, and when the free space cannot be told.
QString buildSpaceWarning(const QString& buildFolder, const FreeSpaceSource& source);

// For the Build page during a run: a warning when less than 2 GB are left; else empty.
QString lowSpaceWarning(const QString& buildFolder, const FreeSpaceSource& source);

}  // namespace kvn
