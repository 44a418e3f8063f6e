// The model's prerequisite operations: the check (refresh) and the install hand-off.
#include "core/model/model.h"

#include "core/model/paths.h"
#include "core/platform/desktop.h"
#include "core/platform/platform_table.h"
#include "core/platform/pool.h"
#include "core/prereqs/check_reply.h"
#include "core/prereqs/install_script.h"
#include "core/prereqs/run_capture.h"

#include <QFile>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>

#include <memory>

namespace kvn {

namespace {

// Lets a background check post its result to a model that may be destroyed meanwhile. The
// model's destroyed() clears `model` under the lock; a result posted before that is a
// pending event of the model, which Qt discards when the model goes away.
struct PostBack {
    QMutex mutex;
    Model* model = nullptr;
    QMetaObject::Connection onDestroyed;
};

Prereq fallbackRecord(const PlatformTable& table, bool clt) {
    Prereq p;
    p.id = QStringLiteral("clt");
    p.title = table.fallbackTitle;
    p.ok = clt;
    p.required = true;
    p.detail = clt ? QStringLiteral("installed")
                   : QStringLiteral("not installed; install these first, then Check again");
    p.fix = table.fallbackFix;
    return p;
}

}  // namespace

void Model::refresh() {
    // The previous list stays on screen while the new check runs.
    setChecking(true);

    auto post = std::make_shared<PostBack>();
    post->model = this;
    post->onDestroyed = connect(this, &QObject::destroyed, [post] {
        const QMutexLocker lock(&post->mutex);
        post->model = nullptr;
    });

    const PlatformTable table = platform();
    const QString helper = Paths::helper();

    Pool::run([post, table, helper] {
        const bool clt = runCapture(table.probeProgram, table.probeArgs).status == 0;

        QList<Prereq> list;
        if (const auto python = Paths::helperPython(clt)) {
            const CaptureResult check = runCapture(*python, {helper, QStringLiteral("check")});
            // Anything invalid in the output is already U+FFFD in the text.
            if (check.status == 0)
                list = decodeCheckReply(check.output.toUtf8()).value_or(QList<Prereq>());
        }
        if (list.isEmpty()) list = {fallbackRecord(table, clt)};

        const QMutexLocker lock(&post->mutex);
        if (!post->model) return;
        QMetaObject::invokeMethod(
            post->model,
            [post, clt, list] {
                Model* model = post->model;  // alive: this runs as the model's own event
                QObject::disconnect(post->onDestroyed);
                model->setCltInstalled(clt);
                model->setPrereqs(list);
                model->setChecking(false);
            },
            Qt::QueuedConnection);
    });
}

void Model::install(const Prereq& prereq) {
    const PlatformTable& table = platform();
    if (prereq.id == QLatin1String("clt") && !table.toolsInstallerProgram.isEmpty()) {
        // The system's own installer: started and left alone, no confirmation.
        if (m_desktop) m_desktop->startDetached(table.toolsInstallerProgram, table.toolsInstallerArgs);
        return;
    }
    if (!m_desktop) return;

    const QString informative = QStringLiteral("Terminal will open and run:\n\n") + prereq.fix +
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
