#include "gui/window/nav_bar.h"

#include "core/model/model.h"
#include "gui/pages/announce.h"
#include "gui/widgets/buttons.h"

#include <QHBoxLayout>

namespace kvn {

NavBar::NavBar(Model* model, QWidget* parent)
    : QWidget(parent),
      m_model(model),
      m_reasonStep(model->step()),
      m_reason(model->continueReason()),
      m_back(new SecondaryButton(tr("Back"), this)),
      m_continue(new PrimaryButton(tr("Continue"), this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 14, 0, 0);
    row->addWidget(m_back, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(m_continue, 0, Qt::AlignVCenter);

    connect(m_back, &QPushButton::clicked, this, &NavBar::goBack);
    connect(m_continue, &QPushButton::clicked, this, &NavBar::goOn);

    connect(m_model, &Model::changed, this, &NavBar::follow);
    follow();
}

bool NavBar::takeKey(int key, Qt::KeyboardModifiers modifiers) {
    // Enter on the numeric keypad carries KeypadModifier, so that one is let through. With Shift,
    // Ctrl or another modifier the key is left to the caller.
    if (modifiers & ~Qt::KeypadModifier) return false;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // click() goes through the clicked signal to goOn(). When Continue is hidden nothing
        // happens, yet the key still counts as taken.
        if (m_continue->isVisible() && m_continue->isEnabled())
            m_continue->click();
        else if (m_continue->isVisible())
            announce(this, m_reason);
        return true;
    case Qt::Key_Escape:
        if (m_back->isVisible()) m_back->click();
        return true;
    default: return false;
    }
}

void NavBar::follow() {
    m_back->setVisible(m_model->mayGoBack());
    m_continue->setVisible(m_model->continueShown());
    m_continue->setEnabled(m_model->mayContinue());
    // A page says its reason as it opens; here only a change on the same page is said.
    // Why Continue is disabled is said to screen reader users: on arriving at a page, when
    // the reason changes, and on Return while it is disabled.
    const QString reason = m_model->continueReason();
    const bool samePage = m_model->step() == m_reasonStep;
    if (samePage && reason != m_reason && m_model->continueShown())
        announce(this, reason.isEmpty() ? tr("Continue is available.") : reason);
    m_reasonStep = m_model->step();
    m_reason = reason;
    if (m_continue->accessibleDescription() != reason) m_continue->setAccessibleDescription(reason);
}

void NavBar::goBack() { m_model->goBack(); }

void NavBar::goOn() { m_model->goOn(); }

}  // namespace kvn
