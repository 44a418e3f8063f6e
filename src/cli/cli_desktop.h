#pragma once

#include "core/platform/desktop.h"

namespace kvn::cli {

// Desktop services for a terminal: nothing modal, nothing that waits for a person. Alerts are
// printed to standard error and answered as dismissed; there is no open panel or clipboard.
class CliDesktop : public Desktop {
public:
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
};

}  // namespace kvn::cli
