#pragma once

#include "core/platform/desktop.h"

class QWidget;

namespace kvn {

// The real desktop services, with Qt: message boxes, file dialogs, the clipboard, a
// terminal for install scripts, opening and revealing files, the Trash.
class QtDesktop : public Desktop {
public:
    // Dialogs are shown over `window` when one is set (see setWindow), else unparented.
    QtDesktop() = default;
    void setWindow(QWidget* window) { m_window = window; }

    int alert(const QString& message, const QString& informative, const QStringList& buttons,
              int cancelIndex) override;
    void errorAlert(const QString& description) override;
    std::optional<QString> choosePath(const QString& message, bool directory,
                                      const QString& startFolder) override;
    void setClipboardText(const QString& text) override;
    bool openScriptInTerminal(const QString& scriptPath) override;
    bool startDetached(const QString& program, const QStringList& args) override;
    void open(const QString& path) override;
    void reveal(const QString& path) override;
    bool moveToTrash(const QString& path, QString* error) override;
    bool windowActive() const override;

    // The terminal program for install scripts on Linux: $TERMINAL when it names a program
    // found on PATH (or an executable path), else the first of `candidates` found on PATH.
    // Empty when there is none.
    static QString findTerminal(const QStringList& candidates);
    // The arguments given to `terminal` to run an install script: the program's run option,
    // the hold command when the platform has one, and the script.
    static QStringList terminalArguments(const QString& terminal, const QString& scriptPath);
    // The user's home Trash (desktop standard): the data folder + "/Trash".
    static QString homeTrash();
    // Creates the home Trash with files/ and info/ (mode 0700) where they are missing.
    static bool makeHomeTrash(QString* error);
    // Whether a trashed item's path lies in a Trash folder of this platform.
    static bool liesInTrash(const QString& trashed);
    // The executable inside an application bundle (Contents/MacOS/ + the Info.plist's
    // CFBundleExecutable), or empty when the bundle does not name one.
    static QString bundleExecutable(const QString& bundlePath);

private:
    QWidget* m_window = nullptr;
};

}  // namespace kvn
