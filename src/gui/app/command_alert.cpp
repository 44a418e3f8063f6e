/*
 * Asks one modal question about running a command and keeps the index of the button that answered
 * it. The constructor stacks the texts, the read-only command field, the note below it and the
 * buttons, then fixes the label widths and lets fitCommandField() set the field's height and
 * decide whether the note shows. The answer starts as the cancelling index; a click replaces it
 * and reject() puts it back, so a caller runs the dialog first and then reads answer().
 */
#include "gui/app/command_alert.h"

#include "gui/widgets/elided_label.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>

namespace kvn {

namespace {

// Shared by the labels, the command field and the wrapping estimate in fitCommandField(), which
// therefore stay in step when it changes.
constexpr int kTextWidth = 460;

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // A kit's title may hold markup; it is shown as the characters it is.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

CommandAlertDialog::CommandAlertDialog(const CommandAlert& alert, QWidget* parent)
    : QDialog(parent), m_cancelIndex(alert.cancelIndex), m_answer(alert.cancelIndex) {
    setObjectName(QStringLiteral("kvnCommandAlert"));
    setWindowTitle(QGuiApplication::applicationDisplayName());
    setModal(true);

    auto* outer = new QHBoxLayout(this);
    outer->setSpacing(16);
    auto* icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(iconSize));
    outer->addWidget(icon, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(10);
    QFont bold = font();
    bold.setBold(true);
    m_message =
        new ElidedLabel(alert.message, bold, palette().color(QPalette::WindowText), 3, this);
    m_message->setFixedWidth(kTextWidth);
    column->addWidget(m_message);
    if (!alert.before.isEmpty()) column->addWidget(plainLabel(alert.before, this));

    m_command = new QPlainTextEdit(this);
    m_command->setObjectName(QStringLiteral("kvnCommandField"));
    m_command->setReadOnly(true);
    m_command->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Wrapped anywhere: a long line shows all of itself, nothing hides beyond the right edge.
    m_command->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_command->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_command->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_command->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_command->setPlainText(alert.command);
    m_command->setAccessibleName(tr("Command"));
    m_command->setTabChangesFocus(true);
    m_command->setFixedWidth(kTextWidth);
    column->addWidget(m_command);
    // A command taller than the field may look empty or harmless at its top (blank lines
    // first): the note says there is more.
    m_more = plainLabel(QString(), this);
    m_more->setObjectName(QStringLiteral("kvnCommandMore"));
    column->addWidget(m_more);
    if (!alert.after.isEmpty()) column->addWidget(plainLabel(alert.after, this));

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (int i = 0; i < alert.buttons.size(); ++i) {
        auto* button = new QPushButton(alert.buttons.at(i), this);
        // Only the default button answers Return, wherever the focus is.
        button->setAutoDefault(false);
        button->setDefault(i == alert.defaultIndex);
        // Each button accepts, the cancelling one included, so the result of exec() does not tell
        // which was pressed; only m_answer does. The index is the position in alert.buttons.
        connect(button, &QPushButton::clicked, this, [this, i] {
            m_answer = i;
            accept();
        });
        row->addWidget(button);
        m_buttons.append(button);
    }
    column->addLayout(row);
    outer->addLayout(column, 1);

    // Runs once all labels exist, the hidden or empty note too. The icon is left out, as it would
    // otherwise be stretched to the width of the text.
    for (QLabel* label : findChildren<QLabel*>())
        if (label != icon) label->setFixedWidth(kTextWidth);
    // Needs the command's text and font set and m_more created. The dialog then takes its fixed
    // size from the heights chosen here.
    fitCommandField();
    if (alert.defaultIndex >= 0 && alert.defaultIndex < m_buttons.size())
        m_buttons.at(alert.defaultIndex)->setFocus();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void CommandAlertDialog::reject() {
    m_answer = m_cancelIndex;
    QDialog::reject();
}

void CommandAlertDialog::fitCommandField() {
    // As tall as the command, up to kMaxLines lines, and never so tall that the dialog would
    // leave a small screen: the rest of the dialog needs about 16 lines' height.
    const QFontMetrics fm(m_command->font());
    const int line = fm.lineSpacing();
    int maxLines = kMaxLines;
    const QScreen* screen =
        parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    // With 20 px lines, a 1040 px screen gives 52 - 16 = 36, cut to 10; a 400 px one gives 4; a
    // 300 px one gives -1, raised to 2.
    if (screen)
        maxLines = std::clamp(screen->availableGeometry().height() / line - 16, 2, kMaxLines);

    // The scroll bar's width is taken off even when no bar shows, so the estimate also holds once
    // one appears.
    const int width = kTextWidth - 2 * m_command->frameWidth() -
                      int(m_command->document()->documentMargin() * 2) -
                      style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_command);
    int lines = 0;
    // Rounds up: at a width of 400, a text 401 wide counts as (401 + 399) / 400 = 2 lines, and an
    // empty one as 1. Counting stops once the limit is passed, so a huge command is not measured
    // to its end.
    for (QTextBlock b = m_command->document()->begin(); b.isValid() && lines <= maxLines;
         b = b.next())
        lines += std::max(1, (fm.horizontalAdvance(b.text()) + width - 1) / std::max(1, width));
    // The note quotes the command's own lines, not the wrapped ones, whose count may have stopped
    // early.
    const int blocks = m_command->document()->blockCount();
    m_more->setVisible(lines > maxLines);
    m_more->setText(blocks > 1 ? tr("The command has %1 lines; scroll to read all of "
                                    "them before you run it.")
                                     .arg(blocks)
                               : tr("The command is longer than the field; scroll to "
                                    "read all of it before you run it."));
    // Comes after the note is decided, since from here on lines can no longer exceed maxLines. A
    // one-line command still gets a field two lines high.
    lines = std::clamp(lines, 2, maxLines);
    m_command->setFixedHeight(lines * line + 2 * m_command->frameWidth() +
                              int(m_command->document()->documentMargin() * 2) + 2);
}

}  // namespace kvn
