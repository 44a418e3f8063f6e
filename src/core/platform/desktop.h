#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kvn {

// An alert that asks whether to run a command: the command stands in a field of its own
// between two texts, all of it reachable however long it is, and every text is shown as
// plain text. The caller hands the command over in its visible form (visible_text.h).
struct CommandAlert {
    QString message;       // the question
    QString before;        // the text above the command
    QString command;       // the command, shown as given
    QString after;         // the text below it
    QStringList buttons;   // in this order
    int defaultIndex = 0;  // the button that Return presses
    int cancelIndex = 0;   // the button that Escape, or closing the alert, answers with
};

// Desktop services the model and pages use: modal alerts, open panels, the clipboard,
// terminals, opening and revealing files, the Trash. The application installs the real
// one; tests install a recording fake so that no dialog is ever shown.
class Desktop {
public:
    virtual ~Desktop() = default;

    // A modal alert with buttons in the given order (the first is the default). Escape, or
    // closing the alert, answers with the cancelling button at `cancelIndex`. Returns the
    // index of the button pressed, or -1 when the alert was dismissed otherwise.
    virtual int alert(const QString& message, const QString& informative,
                      const QStringList& buttons, int cancelIndex) = 0;
    // A modal alert that shows a command (CommandAlert); returns the index of the button
    // pressed, or -1 when the alert was dismissed otherwise.
    virtual int commandAlert(const CommandAlert& alert) = 0;
    // A modal alert that states an error's description, with one button to dismiss it.
    virtual void errorAlert(const QString& description) = 0;

    // A modal open panel; returns the chosen absolute path, or nothing when cancelled.
    // `nameFilters` are the file types offered, the first one chosen ("Name (*.ext)").
    virtual std::optional<QString> choosePath(const QString& message, bool directory,
                                              const QString& startFolder,
                                              const QStringList& nameFilters = {}) = 0;

    virtual void setClipboardText(const QString& text) = 0;

    // Opens a shell script in a terminal window, where it runs with /bin/bash. Returns false
    // when there is no terminal program or it cannot be started.
    virtual bool openScriptInTerminal(const QString& scriptPath) = 0;
    // Starts a program detached: not waited for, its output not read.
    virtual bool startDetached(const QString& program, const QStringList& args) = 0;

    // Opens a file location with its default handler (an app bundle: launches the app).
    virtual void open(const QString& path) = 0;
    // Shows the file viewer with the item selected in its folder.
    virtual void reveal(const QString& path) = 0;
    // Moves an item to the user's Trash; on failure returns false with a description, and
    // the item is where it was.
    virtual bool moveToTrash(const QString& path, QString* error) = 0;

    // Whether the user is looking at the window (it has the focus); a run that ends while
    // it is in the background is announced with a notification.
    virtual bool windowActive() const { return true; }
};

}  // namespace kvn
