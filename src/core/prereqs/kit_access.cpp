#include "core/prereqs/kit_access.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace kvn {

namespace {

enum class Open { no, writable, owner };

// Followed through links: what counts is the entry the build will read.
Open openToOthers(const QString& path, bool stickyCounts) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return Open::no;
    if (st.st_uid != ::geteuid() && st.st_uid != 0) return Open::owner;
    if (stickyCounts && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) return Open::no;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) ? Open::writable : Open::no;
}

QString warning(const QString& kit, const QString& path, Open open) {
    QString text = QCoreApplication::translate("kvn::KitAccess",
                                               "The kit folder %1 can be changed by other users.")
                       .arg(kit);
    if (path != kit)
        text += QLatin1Char(' ') +
                (open == Open::owner
                     ? QCoreApplication::translate("kvn::KitAccess", "%1 belongs to another user.")
                     : QCoreApplication::translate("kvn::KitAccess", "%1 is writable by others."))
                    .arg(path);
    return text;
}

}  // namespace

QString kitChangeableWarning(const QString& kit, const QString& tool) {
    const QFileInfo kitInfo(kit);
    if (!kitInfo.isDir()) return {};  // no kit: the check itself says so
    // The kit as the user named it first, then what it resolves to and the folders above.
    if (const Open o = openToOthers(kit, false); o != Open::no) return warning(kit, kit, o);
    const QString real = kitInfo.canonicalFilePath();
    for (QString at = QFileInfo(real).absolutePath(); !at.isEmpty();) {
        if (const Open o = openToOthers(at, true); o != Open::no) return warning(kit, at, o);
        if (at == QLatin1String("/")) break;
        at = QFileInfo(at).absolutePath();
    }
    // The tool's folder and every file in it: the tool and the modules it loads.
    const QString tools = QFileInfo(tool).absolutePath();
    if (const Open o = openToOthers(tools, false); o != Open::no) return warning(kit, tools, o);
    const QFileInfoList files =
        QDir(tools).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // The tool first, so that it is the one named when several are open.
    if (const Open o = openToOthers(tool, false); o != Open::no) return warning(kit, tool, o);
    for (const QFileInfo& file : files)
        if (const Open o = openToOthers(file.filePath(), false); o != Open::no)
            return warning(kit, file.filePath(), o);
    return {};
}

}  // namespace kvn
