// The model's prerequisite operations: the check (refresh) and the install hand-off.
#include "core/model/model.h"

#include "core/model/paths.h"
#include "core/platform/desktop.h"
#include "core/platform/platform_table.h"
#include "core/platform/pool.h"
#include "core/prereqs/install_script.h"
#include "core/prereqs/kit_access.h"
#include "core/prereqs/visible_text.h"

#include <QCoreApplication>
#include <QFile>

namespace kvn {

void Model::refresh() {
    // The previous list stays on screen while the new check runs; a check still in flight
    // is ended and replaced, so that its late answer cannot overwrite this one's.
    setChecking(true);
    m_prereqCheck.run();
    // Whether others can change what the check and the build run: a few file-system calls,
    // which may wait on a network folder, so not on the main thread.
    Pool::runThenCallBack(
        this,
        [kit = Paths::kit(), tool = Paths::helper()] { return kitChangeableWarning(kit, tool); },
        [this](const QString& warning) { setKitWarning(warning); });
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

    // The kit's texts are shown as they are, every character visible; Return cancels, so
    // that nothing runs unless the user picks it.
    CommandAlert question;
    question.message = QCoreApplication::translate("kvn::Model", "Install %1?")
                           .arg(visibleText(prereq.title, LineFeeds::shown));
    question.before = QCoreApplication::translate("kvn::Model", "Terminal will open and run:");
    question.command = visibleText(prereq.fix);
    question.after = QCoreApplication::translate(
        "kvn::Model",
        "It may ask for your password. When it finishes, come back here and press Check again.");
    question.buttons = {QCoreApplication::translate("kvn::Model", "Open Terminal"),
                        QCoreApplication::translate("kvn::Model", "Copy Command"),
                        QCoreApplication::translate("kvn::Model", "Cancel")};
    question.defaultIndex = 2;
    question.cancelIndex = 2;
    const int answer = m_desktop->commandAlert(question);
    if (answer == 0)
        openInTerminal(prereq.fix);
    else if (answer == 1)
        m_desktop->setClipboardText(prereq.fix);
}

void Model::openInTerminal(const QString& command) {
    // A folder that is not safely ours gets no script, and nothing is opened: the user is
    // told why, and may still take the command.
    QString problem;
    const auto folder = installScriptFolder(&problem);
    if (!folder) {
        if (!m_desktop) return;
        const int answer =
            m_desktop->alert(QCoreApplication::translate(
                                 "kvn::Model", "The install script could not be written safely."),
                             problem,
                             {QCoreApplication::translate("kvn::Model", "Copy Command"),
                              QCoreApplication::translate("kvn::Model", "Cancel")},
                             1);
        if (answer == 0) m_desktop->setClipboardText(command);
        return;
    }
    const QString path = *folder + QLatin1Char('/') + installScriptName();
    // A failed write is not reported here: the terminal then shows the missing file.
    writeInstallScript(path, installScriptText(command));
    if (!m_desktop || m_desktop->openScriptInTerminal(path)) return;
    // Nothing will ever run the script, so it must not stay behind; the command can still
    // be run by hand.
    QFile::remove(path);
    const int answer = m_desktop->alert(
        QCoreApplication::translate(
            "kvn::Model", "No terminal app was found. Copy the command and run it in a terminal."),
        QString(),
        {QCoreApplication::translate("kvn::Model", "Copy Command"),
         QCoreApplication::translate("kvn::Model", "Cancel")},
        1);
    if (answer == 0) m_desktop->setClipboardText(command);
}

}  // namespace kvn
