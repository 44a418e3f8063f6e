#pragma once

#include "core/platform/desktop.h"

#include <QDialog>
#include <QList>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kvn {

class ElidedLabel;

// The alert that asks whether to run a command (CommandAlert). The command is plain text in
// a read-only field that wraps and scrolls, never taller than a few lines, so that however
// long it is, the texts and the buttons stay on screen; the question (which may quote a
// kit's title) takes at most three lines, shortened in the middle. Every text is plain text.
// Return
// presses the default button only (the others never become default when focused); Escape
// and closing answer with the cancelling one.
class CommandAlertDialog : public QDialog {
    Q_OBJECT
public:
    CommandAlertDialog(const CommandAlert& alert, QWidget* parent = nullptr);

    // The index of the button pressed, or the cancelling one when the alert was dismissed.
    int answer() const { return m_answer; }

    ElidedLabel* messageLabel() const { return m_message; }
    QPlainTextEdit* commandField() const { return m_command; }
    // "The command has N lines; scroll ...", shown when the command is taller than the field.
    QLabel* moreNote() const { return m_more; }
    const QList<QPushButton*>& buttons() const { return m_buttons; }

    // The most lines of the command shown at once; more scroll.
    static constexpr int kMaxLines = 10;

public slots:
    void reject() override;

private:
    void fitCommandField();

    ElidedLabel* m_message;
    QPlainTextEdit* m_command;
    QLabel* m_more;
    QList<QPushButton*> m_buttons;
    int m_cancelIndex;
    int m_answer;
};

}  // namespace kvn
