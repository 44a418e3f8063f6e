#pragma once

#include "core/platform/desktop.h"

class QWidget;

namespace kvn {

// The real desktop services, with Qt: message boxes, file dialogs, the clipboard, a
// terminal for install scripts, opening and revealing files, the Trash. Which terminal, how
// a path is opened or revealed (a finished app started from its executable, the folder
// opened when no file manager answers) and the Trash's rules are the platform layer's
// (src/core/platform); this class shows the dialogs and makes the calls.
class QtDesktop : public Desktop {
public:
    // Dialogs are shown over `window` when one is set (see setWindow), else unparented.
    QtDesktop() = default;
    void setWindow(QWidget* window) { m_window = window; }

    int alert(const QString& message, const QString& informative, const QStringList& buttons,
              int cancelIndex) override;
    int commandAlert(const CommandAlert& alert) override;
    void errorAlert(const QString& description) override;
    std::optional<QString> choosePath(const QString& message, bool directory,
                                      const QString& startFolder,
                                      const QStringList& nameFilters = {}) override;
    void setClipboardText(const QString& text) override;
    bool openScriptInTerminal(const QString& scriptPath) override;
    bool startDetached(const QString& program, const QStringList& args) override;
    void open(const QString& path) override;
    void reveal(const QString& path) override;
    bool moveToTrash(const QString& path, QString* error) override;
    bool windowActive() const override;

private:
    QWidget* m_window = nullptr;
};

}  // namespace kvn
