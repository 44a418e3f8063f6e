// The model's prerequisite operations: the check (refresh) and the install hand-off.
#include "core/model/model.h"

#include "core/platform/desktop.h"
#include "core/platform/platform_table.h"
#include "core/prereqs/install_script.h"

#include <QFile>

namespace kvn {

void Model::refresh() {
    // The previous list stays on screen while the new check runs; a check still in flight
    // is ended and replaced, so that its late answer cannot overwrite this one's.
    setChecking(true);
    m_prereqCheck.run();
}

void Model::install(const Prereq& prereq) {
    const PlatformTable& table = platform();
    if (prereq.id == QLatin1String("clt") && !table.toolsInstallerProgram.isEmpty()) {
        // The system's own installer: started and left alone, no confirmation.
        if (m_desktop)
            m_desktop->startDetached(table.toolsInstallerProgram, table.toolsInstallerArgs);
        return;
    }
    if (!m_desktop) return;

    const QString informative =
        QStringLiteral("Terminal will open and run:\n\n") + prereq.fix +
        QStringLiteral("\n\nIt may ask for your password. ") +
        QStringLiteral("When it finishes, come back here and press Check again.");
    const int answer = m_desktop->alert(
        QStringLiteral("Install ") + prereq.title + QStringLiteral("?"), informative,
        {QStringLiteral("Open Terminal"), QStringLiteral("Copy Command"), QStringLiteral("Cancel")},
        2);
    if (answer == 0)
        openInTerminal(prereq.fix);
    else if (answer == 1)
        m_desktop->setClipboardText(prereq.fix);
}

void Model::openInTerminal(const QString& command) {
    // A folder that is not safely ours gets no script, and nothing is opened.
    const auto folder = installScriptFolder();
    if (!folder) return;
    const QString path = *folder + QLatin1Char('/') + installScriptName();
    // A failed write is not reported here: the terminal then shows the missing file.
    writeInstallScript(path, installScriptText(command));
    if (!m_desktop || m_desktop->openScriptInTerminal(path)) return;
    // Nothing will ever run the script, so it must not stay behind; the command can still
    // be run by hand.
    QFile::remove(path);
    const int answer = m_desktop->alert(
        QStringLiteral("No terminal app was found. Copy the command and run it in a terminal."),
        QString(), {QStringLiteral("Copy Command"), QStringLiteral("Cancel")}, 1);
    if (answer == 0) m_desktop->setClipboardText(command);
}

}  // namespace kvn
