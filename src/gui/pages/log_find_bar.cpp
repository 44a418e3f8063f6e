#include "gui/pages/log_find_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace kvn {

LogFindBar::LogFindBar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("logFindBar"));
    setStyleSheet(QStringLiteral(
        "#logFindBar { background: rgb(44,44,46); border: 1px solid rgba(255,255,255,40);"
        " border-radius: 6px; }"
        "QLineEdit { background: rgba(255,255,255,20); border: none; border-radius: 4px;"
        " padding: 2px 4px; color: white; }"
        "QToolButton { border: none; color: white; padding: 0 4px; }"
        "QToolButton:hover { background: rgba(255,255,255,30); border-radius: 4px; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 4, 4);
    row->setSpacing(4);
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(tr("Find"));
    m_field->setAccessibleName(tr("Find in log"));
    m_field->setFixedWidth(180);
    m_count = new QLabel(this);
    m_count->setMinimumWidth(70);
    m_count->setStyleSheet(QStringLiteral("color: rgba(255,255,255,170);"));
    auto button = [this, row](const QString& text, const QString& name, auto signal) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setAccessibleName(name);
        b->setToolTip(name);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, signal);
        row->addWidget(b);
    };
    row->addWidget(m_field);
    row->addWidget(m_count);
    button(QStringLiteral("\u2191"), tr("Previous match"), &LogFindBar::previousRequested);
    button(QStringLiteral("\u2193"), tr("Next match"), &LogFindBar::nextRequested);
    button(QStringLiteral("\u2715"), tr("Close find"), &LogFindBar::closeRequested);
    m_field->installEventFilter(this);
    hide();
}

bool LogFindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            emit closeRequested();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ShiftModifier)
                emit previousRequested();
            else
                emit nextRequested();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void LogFindBar::setCount(int current, int total, bool more) {
    if (m_field->text().isEmpty())
        m_count->clear();
    else if (total == 0)
        m_count->setText(tr("No matches"));
    else
        m_count->setText(tr("%1 of %2%3").arg(current + 1).arg(total).arg(more ? "+" : ""));
}

void LogFindBar::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        emit closeRequested();
        return;
    }
    QFrame::keyPressEvent(event);
}

}  // namespace kvn
