#include "gui/app/qt_desktop.h"

#include "core/model/path_text.h"
#include "core/platform/platform_table.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <QXmlStreamReader>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace kvn {

namespace {

void openFolderOf(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

}  // namespace

int QtDesktop::alert(const QString& message, const QString& informative, const QStringList& buttons,
                     int cancelIndex) {
    QMessageBox box(m_window);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QGuiApplication::applicationDisplayName());
    box.setText(message);
    box.setInformativeText(informative);
    // The box sizes itself to the shortest layout it can; a sentence-long question then
    // breaks into a narrow column. Its texts get a readable width.
    box.setStyleSheet(QStringLiteral(
        "QLabel#qt_msgbox_label, QLabel#qt_msgbox_informativelabel { min-width: 380px; }"));
    QList<QAbstractButton*> added;
    for (const QString& label : buttons) {
        // One role for all, so the box keeps the order in which they were added.
        QPushButton* b = box.addButton(label, QMessageBox::ActionRole);
        added.append(b);
    }
    if (!added.isEmpty()) box.setDefaultButton(static_cast<QPushButton*>(added.first()));
    // With every button in one role the box finds no cancelling one by itself, and Escape
    // would do nothing.
    if (cancelIndex >= 0 && cancelIndex < added.size()) box.setEscapeButton(added.at(cancelIndex));
    box.exec();
    return static_cast<int>(added.indexOf(box.clickedButton()));
}

void QtDesktop::errorAlert(const QString& description) {
    QMessageBox box(m_window);
    box.setIcon(QMessageBox::Critical);
    box.setWindowTitle(QGuiApplication::applicationDisplayName());
    box.setText(description);
    box.addButton(QMessageBox::Ok);
    box.exec();
}

std::optional<QString> QtDesktop::choosePath(const QString& message, bool directory,
                                             const QString& startFolder) {
    QFileDialog::Options options;
    if (directory)
        options |= QFileDialog::ShowDirsOnly;
    else
        options |= QFileDialog::ReadOnly;  // no folder creation when choosing a file
    if (platform().nativeFilePanel) {
        QFileDialog dialog(m_window, message, startFolder);
        dialog.setFileMode(directory ? QFileDialog::Directory : QFileDialog::ExistingFile);
        dialog.setOptions(options);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        const QStringList chosen = dialog.selectedFiles();
        if (chosen.isEmpty()) return std::nullopt;
        return QFileInfo(chosen.first()).absoluteFilePath();
    }

    // The toolkit's panel has no place for a message: it is embedded below one, in a
    // window of a size where the names and dates read without widening columns.
    QDialog frame(m_window);
    frame.setWindowTitle(message);
    frame.setObjectName(QStringLiteral("kvnOpenPanel"));
    auto* column = new QVBoxLayout(&frame);
    auto* label = new QLabel(message, &frame);
    label->setObjectName(QStringLiteral("kvnOpenPanelMessage"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    column->addWidget(label);
    auto* dialog = new QFileDialog(&frame, message, startFolder);
    dialog->setWindowFlags(Qt::Widget);
    dialog->setOptions(options | QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(directory ? QFileDialog::Directory : QFileDialog::ExistingFile);
    dialog->setViewMode(QFileDialog::Detail);
    // A folder is handed over, never a name: nothing is pre-filled.
    if (!startFolder.isEmpty()) dialog->setDirectory(startFolder);
    column->addWidget(dialog, 1);
    label->setBuddy(dialog);
    QObject::connect(dialog, &QDialog::finished, &frame, &QDialog::done);
    const QSize wanted(780, 500);
    QSize room = wanted;
    if (const QScreen* screen = m_window ? m_window->screen() : QGuiApplication::primaryScreen())
        room = screen->availableGeometry().size() * 0.9;
    frame.resize(wanted.boundedTo(room));
    if (auto* tree = dialog->findChild<QTreeView*>()) {
        tree->header()->resizeSection(0, 340);
        tree->header()->setMinimumSectionSize(60);
    }
    if (frame.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return QFileInfo(chosen.first()).absoluteFilePath();
}

void QtDesktop::setClipboardText(const QString& text) {
    if (QClipboard* cb = QGuiApplication::clipboard()) cb->setText(text);
}

QString QtDesktop::findTerminal(const QStringList& candidates) {
    const QString fromEnv = qEnvironmentVariable("TERMINAL");
    if (!fromEnv.isEmpty()) {
        // The variable names one program (no arguments, no shell): it is looked up, never
        // handed to a shell.
        if (fromEnv.contains(QLatin1Char('/'))) {
            if (::access(QFile::encodeName(fromEnv).constData(), X_OK) == 0 &&
                QFileInfo(fromEnv).isFile())
                return fromEnv;
        } else if (const QString found = QStandardPaths::findExecutable(fromEnv);
                   !found.isEmpty()) {
            return found;
        }
    }
    for (const QString& name : candidates) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty()) return found;
    }
    return {};
}

QStringList QtDesktop::terminalArguments(const QString& terminal, const QString& scriptPath) {
    const PlatformTable& table = platform();
    QStringList args{
        table.terminalRunOptions.value(QFileInfo(terminal).fileName(), QStringLiteral("-e"))};
    if (table.terminalHold.isEmpty())
        args << QStringLiteral("/bin/bash");
    else
        args << table.terminalHold;
    args << scriptPath;
    return args;
}

bool QtDesktop::openScriptInTerminal(const QString& scriptPath) {
    const PlatformTable& table = platform();
    if (!table.macTerminalApp.isEmpty())
        return QProcess::startDetached(QStringLiteral("/usr/bin/open"),
                                       {QStringLiteral("-a"), table.macTerminalApp, scriptPath});
    const QString terminal = findTerminal(table.terminalCandidates);
    if (terminal.isEmpty()) return false;
    return QProcess::startDetached(terminal, terminalArguments(terminal, scriptPath));
}

bool QtDesktop::startDetached(const QString& program, const QStringList& args) {
    return QProcess::startDetached(program, args);
}

QString QtDesktop::bundleExecutable(const QString& bundlePath) {
    QFile plist(bundlePath + QStringLiteral("/Contents/Info.plist"));
    if (!plist.open(QIODevice::ReadOnly)) return {};
    // An XML property list: the <string> that follows <key>CFBundleExecutable</key> in the
    // top-level dictionary.
    QXmlStreamReader xml(&plist);
    int depth = 0;
    bool nextIsName = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const auto name = xml.name();
            if (depth == 3 && name == QLatin1String("key")) {
                nextIsName = xml.readElementText() == QLatin1String("CFBundleExecutable");
                --depth;
            } else if (depth == 3 && nextIsName) {
                if (name != QLatin1String("string")) return {};
                const QString exe = xml.readElementText().trimmed();
                // A file name inside Contents/MacOS, never a path leading elsewhere.
                if (exe.isEmpty() || exe.contains(QLatin1Char('/')) || exe == QLatin1String("..") ||
                    exe == QLatin1String("."))
                    return {};
                return bundlePath + QStringLiteral("/Contents/MacOS/") + exe;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return {};
}

void QtDesktop::open(const QString& path) {
    if (const QString& opener = platform().openProgram; !opener.isEmpty()) {
        QProcess::startDetached(opener, {path});
        return;
    }
    const QString bundle = withoutTrailingSlash(path);
    if (bundle.endsWith(QLatin1String(".app")) && QFileInfo(bundle).isDir()) {
        const QString exe = bundleExecutable(bundle);
        if (!exe.isEmpty()) QProcess::startDetached(exe, {}, QFileInfo(bundle).absolutePath());
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void QtDesktop::reveal(const QString& path) {
    if (const QString& opener = platform().openProgram; !opener.isEmpty()) {
        QProcess::startDetached(opener, platform().revealArgs + QStringList{path});
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolderOf(path);
        return;
    }
    const QString uri =
        QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    message << QStringList{uri} << QString();
    // Asynchronous (no introspection either), so the window never waits for a file
    // manager to start.
    const QDBusPendingCall call = bus.asyncCall(message);
    auto* watcher = new QDBusPendingCallWatcher(call);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [path](QDBusPendingCallWatcher* w) {
                         if (w->isError()) openFolderOf(path);
                         w->deleteLater();
                     });
}

QString QtDesktop::homeTrash() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Trash");
}

bool QtDesktop::makeHomeTrash(QString* error) {
    // Without it the move falls back to a folder of its own choosing (the working folder):
    // the Trash and its two parts are made first, private as the standard asks.
    const QString trash = homeTrash();
    for (const QString& path :
         {trash, trash + QStringLiteral("/files"), trash + QStringLiteral("/info")}) {
        const QByteArray native = QFile::encodeName(path);
        if (QFileInfo(path).isDir()) continue;
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) ||
            ::mkdir(native.constData(), 0700) != 0) {
            if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
    }
    return true;
}

bool QtDesktop::liesInTrash(const QString& trashed) {
    const QFileInfo info(trashed);
    const QString folder = info.absolutePath();
    if (platform().freedesktopTrash) {
        // The home Trash, or a volume's own: <top>/.Trash/<uid>/files or <top>/.Trash-<uid>/files.
        if (QFileInfo(folder) == QFileInfo(homeTrash() + QStringLiteral("/files"))) return true;
        if (QFileInfo(folder).fileName() != QLatin1String("files")) return false;
        const QString uid = QString::number(::getuid());
        const QString top = QStorageInfo(trashed).rootPath();
        const QString base = top == QLatin1String("/") ? QString() : top;
        return QFileInfo(folder) ==
                   QFileInfo(base + QStringLiteral("/.Trash/") + uid + QStringLiteral("/files")) ||
               QFileInfo(folder) ==
                   QFileInfo(base + QStringLiteral("/.Trash-") + uid + QStringLiteral("/files"));
    }
    // The home folder's .Trash, or a volume's .Trashes/<uid>.
    return QFileInfo(folder) == QFileInfo(QDir::homePath() + QStringLiteral("/.Trash")) ||
           QFileInfo(folder).absolutePath().endsWith(QLatin1String("/.Trashes"));
}

bool QtDesktop::moveToTrash(const QString& path, QString* error) {
    const QString name = QFileInfo(path).fileName();
    const auto fail = [&](const QString& reason) {
        if (error) {
            *error = QStringLiteral("The item “") + name +
                     QStringLiteral("” couldn’t be moved to the Trash.");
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
        return fail(QStringLiteral("It is now at ") + trashed + QStringLiteral("."));
    return fail(QString());
}

bool QtDesktop::windowActive() const {
    // Without a window of ours any active window counts (tests, early start).
    return m_window ? m_window->isActiveWindow() : QApplication::activeWindow() != nullptr;
}

}  // namespace kvn
