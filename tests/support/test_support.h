#pragma once

#include "core/model/model.h"
#include "core/model/staged_model.h"
#include "core/platform/desktop.h"
#include "core/platform/platform_table.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

#include <deque>
#include <functional>
#include <optional>

namespace kvn::test {

// A private home folder for one test: HOME points at a fresh temporary folder, the user
// defaults live inside it, and the previous values come back when it goes away.
class TempHome {
public:
    TempHome();
    ~TempHome();
    QString path() const { return m_dir.path(); }
    // A file (with optional content) or folder under the home folder; returns its path.
    QString file(const QString& relative, const QByteArray& content = {}) const;
    QString folder(const QString& relative) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    bool m_hadHome = false;
    std::optional<QByteArray> m_oldConfigHome;
};

// Sets an environment variable for the scope; restores (or removes) it afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<QByteArray>& value);
    ~ScopedEnv();

private:
    QByteArray m_name;
    std::optional<QByteArray> m_old;
};

// Installs a platform table for the scope.
class ScopedPlatform {
public:
    explicit ScopedPlatform(const PlatformTable& table);
    ~ScopedPlatform();
    PlatformTable table;
};

// A desktop that shows nothing: it records every call and answers from scripts.
class FakeDesktop : public Desktop {
public:
    struct Alert {
        QString message;
        QString informative;
        QStringList buttons;
        int cancelIndex;
        int defaultIndex = 0;
        QString command;  // a command alert's command field
    };
    QList<Alert> alerts;
    // An answer that presses Escape: the alert answers with its cancelling button.
    static constexpr int kEscape = -2;
    std::deque<int> alertAnswers;  // index of the button to press, or kEscape; empty: -1
    QStringList errorAlerts;
    struct Panel {
        QString message;
        bool directory;
        QString startFolder;
        QStringList nameFilters;
    };
    QList<Panel> panels;
    std::deque<std::optional<QString>> panelAnswers;
    std::function<void()> whilePanelOpen;  // runs as if the panel were on screen
    QStringList clipboard;                 // every text put on the clipboard
    QStringList terminalScripts;
    bool terminalResult = true;   // false: as when no terminal program exists
    QList<QStringList> detached;  // program followed by its arguments
    bool detachedResult = true;
    QStringList opened;
    QStringList revealed;
    QStringList trashed;
    bool trashResult = true;
    bool active = true;  // whether the window has the focus

    int alert(const QString& message, const QString& informative, const QStringList& buttons,
              int cancelIndex) override;
    // Recorded as an alert whose informative text is the two texts and the command, joined
    // by blank lines, as one text would read.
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
    bool windowActive() const override { return active; }
};

// The staged model (core/model/staged_model.h) is the tests' way to set the model's state.
using kvn::StagedModel;

// Writes an executable script (mode 0755) and returns its path.
QString writeScript(const QString& path, const QByteArray& text);

// The permission bits of `path` itself (a link is not followed), or -1 when it is missing.
int modeOf(const QString& path);

// The names in `folder`, hidden ones included.
QStringList entries(const QString& folder);

// Waits up to `ms` for our child `pid` to end and reaps it: its exit code, 128 + the signal
// that ended it, -1 on a wait error, or -1000 when it is still running.
int waitChild(pid_t pid, int ms);

// For a test that something does not happen: the moments that prove it has had its chance.
// Events are delivered in the order they were posted, and of two timers of this thread the
// one due first fires first.
//  - deliverPosted(): true once everything posted to this thread before the call has been
//    delivered (a queued step already on its way has arrived by then).
//  - Later: made right after the code under test starts a timer of at most `ms` (a cancel's
//    escalation), it has passed() once that timer has fired; wait() runs the event loop
//    until then.
bool deliverPosted(int patienceMs = 60000);

class Later : public QObject {
public:
    explicit Later(int ms);
    bool passed() const { return m_passed; }
    bool wait(int patienceMs = 60000) const;

private:
    bool m_passed = false;
};

// The fixtures folder (tests/fixtures in the source tree).
QString fixture(const QString& name);

// For the scope, this process's standard input is a pipe that nobody writes to and that
// stays open, as a terminal nobody types into: a child that inherits it and reads waits.
class SilentStdin {
public:
    SilentStdin();
    ~SilentStdin();

private:
    int m_saved = -1;
    int m_writeEnd = -1;
};

}  // namespace kvn::test
