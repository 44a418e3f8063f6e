#include "core/model/model.h"
#include "core/model/paths.h"
#include "core/platform/desktop.h"
#include "core/platform/platform_table.h"
#include "core/runner/file_ops.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace kvn {

namespace {

// The preferred Applications folder where it exists and this process may write into it,
// otherwise the one in the home folder.
QString destinationFolder() {
    const QString preferred = platform().applicationsFolder;
    if (!preferred.isEmpty() && QFileInfo(preferred).isDir() &&
        ::access(QFile::encodeName(preferred).constData(), W_OK) == 0)
        return preferred;
    return Paths::homeApplications();
}

QString quoted(const QString& name) { return QStringLiteral("“") + name + QStringLiteral("”"); }

// Whether two paths name the same item on disk (the last component not followed): another
// spelling of a folder, a link to it or a different letter case all count as the same.
bool sameItem(const QString& a, const QString& b) {
    struct stat sa {
    }, sb{};
    if (::lstat(QFile::encodeName(a).constData(), &sa) != 0) return false;
    if (::lstat(QFile::encodeName(b).constData(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

void Model::openApp() {
    if (m_desktop) m_desktop->open(m_movedApp.value_or(appPath()));
}

void Model::moveToApplications() {
    const auto fail = [this](const QString& description) {
        if (m_desktop) m_desktop->errorAlert(description);
    };

    const QString folder = destinationFolder();
    QString reason;
    if (!fileops::makeFolders(folder, &reason)) {
        fail(QCoreApplication::translate("kvn::Model", "The folder %1 couldn’t be created: %2")
                 .arg(quoted(QFileInfo(folder).fileName()), reason));
        return;
    }

    const QString destination = folder + QStringLiteral("/Korvane.app");
    const QString source = appPath();
    if (sameItem(source, destination)) {
        // Built straight into the destination: the app is already where a move would put
        // it, and the item there is this very build, never an older one for the Trash.
        setMovedApp(destination);
        if (m_desktop) m_desktop->reveal(destination);
        return;
    }
    // Said before anything moves: the older app could not leave either, and the Trash's
    // own failure (a rename to another file system) would hide why.
    if (!fileops::canChangeFolder(folder, &reason)) {
        fail(QCoreApplication::translate("kvn::Model", "The file %1 couldn’t be moved: %2")
                 .arg(quoted(QFileInfo(source).fileName()), reason));
        return;
    }
    if (fileops::existsNoFollow(destination)) {
        // The older app goes to the Trash, where the user can still get it back.
        QString trashError;
        if (!m_desktop || !m_desktop->moveToTrash(destination, &trashError)) {
            fail(trashError.isEmpty()
                     ? QCoreApplication::translate("kvn::Model",
                                                   "The item %1 couldn’t be moved to the Trash.")
                           .arg(quoted(QStringLiteral("Korvane.app")))
                     : trashError);
            return;
        }
    }

    if (!fileops::moveItem(source, destination, &reason)) {
        fail(QCoreApplication::translate("kvn::Model", "The file %1 couldn’t be moved: %2")
                 .arg(quoted(QFileInfo(source).fileName()), reason));
        return;
    }
    setMovedApp(destination);
    if (m_desktop) m_desktop->reveal(destination);
}

}  // namespace kvn
