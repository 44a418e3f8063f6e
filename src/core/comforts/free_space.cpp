#include "core/comforts/free_space.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>

#include <cmath>

namespace kvn {

FreeSpaceSource storageFreeSpace() {
    return [](const QString& path) -> std::optional<qint64> {
        const QStorageInfo info(path);
        if (!info.isValid() || !info.isReady()) return std::nullopt;
        return info.bytesAvailable();
    };
}

QString nearestExistingFolder(const QString& path) {
    if (!QDir::isAbsolutePath(path)) return {};
    QString p = QDir::cleanPath(path);
    while (!QFileInfo::exists(p)) {
        const QString parent = QFileInfo(p).path();
        if (parent == p) return {};
        p = parent;
    }
    return p;
}

namespace {

std::optional<qint64> freeBytes(const QString& folder, const FreeSpaceSource& source) {
    const QString existing = nearestExistingFolder(folder);
    if (existing.isEmpty() || !source) return std::nullopt;
    return source(existing);
}

// Whole gigabytes (10^9 bytes, as disks are sold and file viewers count), rounded down so
// the figure never promises more than there is.
QString gigabytes(qint64 bytes, int decimals) {
    const double gb = double(bytes) / 1e9;
    const double scale = decimals ? 10.0 : 1.0;
    // Written as the language the warning is shown in writes numbers ("1,4" in German): the
    // catalogue names it. Without a catalogue (the command line) the English "1.4".
    const QLocale locale(QCoreApplication::translate(
        "kvn::FreeSpace", "en", "the locale whose decimal separator the warnings use"));
    return locale.toString(std::floor(gb * scale) / scale, 'f', decimals);
}

}  // namespace

QString buildSpaceWarning(const QString& buildFolder, const FreeSpaceSource& source) {
    const std::optional<qint64> bytes = freeBytes(buildFolder, source);
    if (!bytes || *bytes >= buildNeedsBytes) return {};
    return QCoreApplication::translate("kvn::FreeSpace",
                                       "Only %1 GB free on this disk; a build needs about 25 GB.")
        .arg(gigabytes(*bytes, 0));
}

QString lowSpaceWarning(const QString& buildFolder, const FreeSpaceSource& source) {
    const std::optional<qint64> bytes = freeBytes(buildFolder, source);
    if (!bytes || *bytes >= lowSpaceBytes) return {};
    return QCoreApplication::translate(
               "kvn::FreeSpace",
               "Only %1 GB left on this disk. The build stops if the disk fills "
               "up; free some space to keep it going.")
        .arg(gigabytes(*bytes, 1));
}

}  // namespace kvn
