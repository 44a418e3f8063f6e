#include "core/prereqs/kit_access.h"

#include "core/platform/system_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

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

QString buildToolProblem(const QString& kit, const QString& tool) {
    const auto text = [](const char* words) {
        return QCoreApplication::translate("kvn::KitAccess", words);
    };
    struct stat st {};
    if (::stat(QFile::encodeName(kit).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return text(QT_TRANSLATE_NOOP("kvn::KitAccess", "no kit folder at %1")).arg(kit);
    const QByteArray path = QFile::encodeName(tool);
    if (::stat(path.constData(), &st) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return text(QT_TRANSLATE_NOOP("kvn::KitAccess", "no build tool at %1")).arg(tool);
        return text(QT_TRANSLATE_NOOP("kvn::KitAccess", "the build tool %1 cannot be read (%2)"))
            .arg(tool, systemErrorText(error));
    }
    if (S_ISDIR(st.st_mode))
        return text(QT_TRANSLATE_NOOP("kvn::KitAccess", "the build tool %1 is a folder")).arg(tool);
    // A FIFO or a device would leave the interpreter waiting or reading forever.
    if (!S_ISREG(st.st_mode))
        return text(QT_TRANSLATE_NOOP("kvn::KitAccess", "the build tool %1 is not a regular file"))
            .arg(tool);
    if (::access(path.constData(), R_OK) != 0)
        return text(QT_TRANSLATE_NOOP("kvn::KitAccess", "the build tool %1 cannot be read (%2)"))
            .arg(tool, systemErrorText(errno));
    return {};
}

}  // namespace kvn
