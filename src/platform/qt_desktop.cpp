/*
 * Carries out the program's requests to the desktop: message boxes, file choosers, the clipboard,
 * terminals, opening and revealing files, and the trash. The dialogs block until the user answers,
 * while programs are started detached and outlive the call. On macOS, opening and revealing go
 * through /usr/bin/open; elsewhere they use Qt's desktop services, the session bus or the
 * executable inside an .app bundle. Programs get their arguments as lists, without a shell, so
 * spaces in paths need no quoting.
 */
#include "platform/qt_desktop.h"

#include "platform/platform_table.h"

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
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>
#include <QXmlStreamReader>

#include <unistd.h>

namespace kvn {

namespace {

bool isMac() { return platform().name == QLatin1String("macos"); }

// absolutePath() leaves out the last part, so this opens the folder that holds the item and not
// the item itself.
void openFolderOf(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

}  // namespace

// Returns the position of the clicked button in `buttons`, or -1 when the box closed without one
// of them, as with an empty list, where Qt supplies its own OK button.
int QtDesktop::alert(const QString& message, const QString& informative,
                     const QStringList& buttons, int cancelIndex) {
    QMessageBox box(m_window);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QGuiApplication::applicationDisplayName());
    box.setText(message);
    box.setInformativeText(informative);
    QList<QAbstractButton*> added;
    for (const QString& label : buttons) {
        // One role for all, so the box keeps the order in which they were added.
        QPushButton* b = box.addButton(label, QMessageBox::ActionRole);
        added.append(b);
    }
    // The first label is the one Enter picks, so the order of `buttons` matters to callers.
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

// Returns an absolute path, or nullopt when the user cancels or nothing is selected.
std::optional<QString> QtDesktop::choosePath(const QString& message, bool directory,
                                             const QString& startFolder) {
    QFileDialog dialog(m_window, message, startFolder);
    dialog.setFileMode(directory ? QFileDialog::Directory : QFileDialog::ExistingFile);
    QFileDialog::Options options;
    if (directory) options |= QFileDialog::ShowDirsOnly;
    else options |= QFileDialog::ReadOnly;  // no folder creation when choosing a file
    dialog.setOptions(options);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return QFileInfo(chosen.first()).absoluteFilePath();
}

void QtDesktop::setClipboardText(const QString& text) {
    if (QClipboard* cb = QGuiApplication::clipboard()) cb->setText(text);
}

// Tries TERMINAL first and then the candidates in order. A TERMINAL that cannot be used is passed
// over rather than ending the search; an empty result means none was found.
QString QtDesktop::findTerminal(const QStringList& candidates) {
    const QString fromEnv = qEnvironmentVariable("TERMINAL");
    if (!fromEnv.isEmpty()) {
        // The variable names one program (no arguments, no shell): it is looked up, never
        // handed to a shell.
        if (fromEnv.contains(QLatin1Char('/'))) {
            // A folder can pass the X_OK test too, hence the check for a regular file.
            if (::access(QFile::encodeName(fromEnv).constData(), X_OK) == 0 &&
                QFileInfo(fromEnv).isFile())
                return fromEnv;
        } else if (const QString found = QStandardPaths::findExecutable(fromEnv); !found.isEmpty()) {
            return found;
        }
    }
    for (const QString& name : candidates) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty()) return found;
    }
    return {};
}

void QtDesktop::openScriptInTerminal(const QString& scriptPath) {
    const PlatformTable& table = platform();
    // The platform table makes the choice: a named macOS app gets the script through open,
    // otherwise a terminal is searched for.
    if (!table.macTerminalApp.isEmpty()) {
        QProcess::startDetached(QStringLiteral("/usr/bin/open"),
                                {QStringLiteral("-a"), table.macTerminalApp, scriptPath});
        return;
    }
    const QString terminal = findTerminal(table.terminalCandidates);
    if (terminal.isEmpty()) return;
    // Bash is named as the program to run, so the script itself needs no execute permission.
    QProcess::startDetached(terminal, {QStringLiteral("-e"), QStringLiteral("/bin/bash"), scriptPath});
}

bool QtDesktop::startDetached(const QString& program, const QStringList& args) {
    return QProcess::startDetached(program, args);
}

// Returns the full path of the bundle's program, or an empty string when the list cannot be read
// or names none. "Game" in /x/Foo.app gives /x/Foo.app/Contents/MacOS/Game.
QString QtDesktop::bundleExecutable(const QString& bundlePath) {
    QFile plist(bundlePath + QStringLiteral("/Contents/Info.plist"));
    if (!plist.open(QIODevice::ReadOnly)) return {};
    // An XML property list: the <string> that follows <key>CFBundleExecutable</key> in the
    // top-level dictionary.
    QXmlStreamReader xml(&plist);
    // Counts open elements: plist is 1, its dict 2, and that dict's keys and values 3. Keys of
    // nested dictionaries lie deeper and are not matched.
    int depth = 0;
    bool nextIsName = false;
    // atEnd() is also true after a parse error, so a damaged list ends the loop instead of hanging
    // it.
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const auto name = xml.name();
            if (depth == 3 && name == QLatin1String("key")) {
                nextIsName = xml.readElementText() == QLatin1String("CFBundleExecutable");
                // readElementText has already consumed the closing tag, so the EndElement branch
                // will not see it and the count is lowered here.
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
    if (isMac()) {
        QProcess::startDetached(QStringLiteral("/usr/bin/open"), {path});
        return;
    }
    // Without its trailing slashes "Foo.app/" is recognised as a bundle as well.
    QString bundle = path;
    while (bundle.size() > 1 && bundle.endsWith(QLatin1Char('/'))) bundle.chop(1);
    if (bundle.endsWith(QLatin1String(".app")) && QFileInfo(bundle).isDir()) {
        const QString exe = bundleExecutable(bundle);
        // The program starts in the folder that holds the bundle: /x for /x/Foo.app.
        if (!exe.isEmpty()) QProcess::startDetached(exe, {}, QFileInfo(bundle).absolutePath());
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// Asks the file manager to show the item selected. Without a session bus, or when the call fails,
// it opens the containing folder instead.
void QtDesktop::reveal(const QString& path) {
    if (isMac()) {
        QProcess::startDetached(QStringLiteral("/usr/bin/open"), {QStringLiteral("-R"), path});
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolderOf(path);
        return;
    }
    // The interface takes URIs, not paths, so the path is made absolute and special characters are
    // percent-encoded.
    const QString uri =
        QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    message << QStringList{uri} << QString();
    // Asynchronous (no introspection either), so the window never waits for a file
    // manager to start.
    const QDBusPendingCall call = bus.asyncCall(message);
    // The watcher has no parent and deletes itself once the reply is in. The path is captured by
    // value because reveal has returned by then.
    auto* watcher = new QDBusPendingCallWatcher(call);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [path](QDBusPendingCallWatcher* w) {
                         if (w->isError()) openFolderOf(path);
                         w->deleteLater();
                     });
}

// `error` may be null, and it is written only on failure.
bool QtDesktop::moveToTrash(const QString& path, QString* error) {
    QFile file(path);
    if (file.moveToTrash()) return true;
    if (error) {
        *error = file.errorString();
        // A failure can leave no error code or text behind; the user then gets a sentence with the
        // file's name.
        if (error->isEmpty() || file.error() == QFileDevice::NoError)
            *error = QStringLiteral("The item \"%1\" could not be moved to the Trash.")
                         .arg(QFileInfo(path).fileName());
    }
    return false;
}

}  // namespace kvn
