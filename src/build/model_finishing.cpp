/*
 * Opens the built app and moves it into an Applications folder. The move has a fixed order: choose
 * the folder, create it, put an older copy in the Trash, move the new app, then record and reveal
 * its location. A step that fails ends the move with an alert, if there is a desktop to show it,
 * and the later steps are not tried. The recorded location is the one openApp() prefers from then
 * on.
 */
#include "build/file_ops.h"
#include "model/model.h"
#include "model/paths.h"
#include "platform/desktop.h"
#include "platform/platform_table.h"

#include <QFile>
#include <QFileInfo>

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
        fail(QStringLiteral("The folder ") + quoted(QFileInfo(folder).fileName()) +
             QStringLiteral(" couldn’t be created: ") + reason);
        return;
    }

    const QString destination = folder + QStringLiteral("/Korvane.app");
    if (fileops::existsNoFollow(destination)) {
        // The older app goes to the Trash, where the user can still get it back.
        QString trashError;
        // Without a desktop there is no Trash to use, so the move stops here and the older app
        // stays where it is.
        if (!m_desktop || !m_desktop->moveToTrash(destination, &trashError)) {
            fail(trashError.isEmpty()
                     ? QStringLiteral("The item ") + quoted(QStringLiteral("Korvane.app")) +
                           QStringLiteral(" couldn’t be moved to the Trash.")
                     : trashError);
            return;
        }
    }

    const QString source = appPath();
    if (!fileops::moveItem(source, destination, &reason)) {
        fail(QStringLiteral("The file ") + quoted(QFileInfo(source).fileName()) +
             QStringLiteral(" couldn’t be moved: ") + reason);
        return;
    }
    // Recorded only after the move has succeeded: after a failure openApp() still goes to the
    // earlier location.
    setMovedApp(destination);
    if (m_desktop) m_desktop->reveal(destination);
}

}  // namespace kvn
