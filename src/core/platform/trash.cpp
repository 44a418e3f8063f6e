#include "core/platform/trash.h"

#include "core/platform/platform_table.h"
#include "core/platform/system_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

namespace kvn::trash {

QString homeTrash() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Trash");
}

bool makeHomeTrash(QString* error) {
    // Without it the move falls back to a folder of its own choosing (the working folder):
    // the Trash and its two parts are made first, private as the standard asks.
    const QString trash = homeTrash();
    for (const QString& path :
         {trash, trash + QStringLiteral("/files"), trash + QStringLiteral("/info")}) {
        const QByteArray native = QFile::encodeName(path);
        if (QFileInfo(path).isDir()) continue;
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) ||
            ::mkdir(native.constData(), 0700) != 0) {
            if (error) *error = systemErrorText(errno);
            return false;
        }
    }
    return true;
}

bool liesInTrash(const QString& trashed, const QString& volumeTop, uid_t uid) {
    const QFileInfo info(trashed);
    const QString folder = info.absolutePath();
    if (platform().freedesktopTrash) {
        // The home Trash, or a volume's own: <top>/.Trash/<uid>/files or <top>/.Trash-<uid>/files.
        if (QFileInfo(folder) == QFileInfo(homeTrash() + QStringLiteral("/files"))) return true;
        if (QFileInfo(folder).fileName() != QLatin1String("files")) return false;
        const QString id = QString::number(uid);
        const QString base = volumeTop == QLatin1String("/") ? QString() : volumeTop;
        return QFileInfo(folder) ==
                   QFileInfo(base + QStringLiteral("/.Trash/") + id + QStringLiteral("/files")) ||
               QFileInfo(folder) ==
                   QFileInfo(base + QStringLiteral("/.Trash-") + id + QStringLiteral("/files"));
    }
    // The home folder's .Trash, or a volume's .Trashes/<uid>.
    return QFileInfo(folder) == QFileInfo(QDir::homePath() + QStringLiteral("/.Trash")) ||
           QFileInfo(folder).absolutePath().endsWith(QLatin1String("/.Trashes"));
}

bool liesInTrash(const QString& trashed) {
    return liesInTrash(trashed, QStorageInfo(trashed).rootPath(), ::getuid());
}

bool moveToTrash(const QString& path, QString* error) {
    const QString name = QFileInfo(path).fileName();
    const auto fail = [&](const QString& reason) {
        if (error) {
            *error = QCoreApplication::translate("kvn::Trash",
                                                 "The item “%1” couldn’t be moved to the Trash.")
                         .arg(name);
            if (!reason.isEmpty()) *error += QStringLiteral(" ") + reason;
        }
        return false;
    };
    QString reason;
    if (platform().freedesktopTrash && !makeHomeTrash(&reason)) return fail(reason);

    QFile file(path);
    if (!file.moveToTrash()) return fail(file.errorString());
    // Believed only once it is seen there: in the Trash, and gone from its place.
    const QString trashed = file.fileName();
    struct stat st {};
    const bool moved = trashed != path &&
                       ::lstat(QFile::encodeName(trashed).constData(), &st) == 0 &&
                       ::lstat(QFile::encodeName(path).constData(), &st) != 0;
    if (moved && liesInTrash(trashed)) return true;
    // Moved somewhere else: put it back, so that a failure touches nothing.
    if (moved &&
        ::rename(QFile::encodeName(trashed).constData(), QFile::encodeName(path).constData()) != 0)
        return fail(QCoreApplication::translate("kvn::Trash", "It is now at %1.").arg(trashed));
    return fail(QString());
}

}  // namespace kvn::trash
