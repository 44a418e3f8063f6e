#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace kvn {

// Replaces the file at `path` with `bytes` in one step: a reader sees either the old file or
// the whole new one, and when anything fails on the way (a full disk, a read-only folder) the
// old file stays as it was. False with the system's reason in `error`.
//
// QSaveFile alone is not enough: its commit() reports success when the flush of its last
// buffered bytes fails (seen with Qt 6.4 on a full disk), and then renames an empty or cut
// file over the old one. Here every byte is flushed, synced to the disk and counted before
// the rename. A file that is not there yet is made private first (private_files.h).
bool replaceFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// The same, the file then having `permissions` whatever the old one had. They are set before
// the rename, so the file appears whole and with them at once (an executable script).
bool replaceFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions,
                 QString* error = nullptr);

}  // namespace kvn
