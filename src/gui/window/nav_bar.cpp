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
      m_reason(continueReason(*model)),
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
    if (modifiers & ~Qt::KeypadModifier) return false;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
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

bool NavBar::backShown(const Model& model) {
    const Step step = model.step();
    const auto kind = model.state().kind;
    return step != Step::welcome && step != Step::done && kind != BuildState::Kind::running &&
           kind != BuildState::Kind::cancelling;
}

bool NavBar::continueShown(const Model& model) {
    return rawValue(model.step()) <= rawValue(Step::options);
}

bool NavBar::mayContinue(const Model& model) {
    switch (model.step()) {
    case Step::welcome: return model.accepted();
    case Step::prereqs: return model.prereqsOK();
    case Step::files: return !model.fileError().has_value();
    case Step::options: return !model.outError().has_value();
    case Step::build:
    case Step::done: break;
    }
    return false;
}

QString NavBar::continueReason(const Model& model) {
    if (!continueShown(model) || mayContinue(model)) return {};
    const QString unavailable = tr("Continue is unavailable: ");
    switch (model.step()) {
    case Step::welcome: return unavailable + tr("tick the box to confirm that you own the game.");
    case Step::prereqs:
        if (model.checking() || model.prereqs().isEmpty())
            return unavailable + tr("the check is running.");
        return unavailable + tr("a required tool is missing. Install it, or Skip (advanced).");
    case Step::files: return unavailable + model.fileError().value_or(QString());
    case Step::options: return unavailable + model.outError().value_or(QString());
    case Step::build:
    case Step::done: break;
    }
    return {};
}

void NavBar::follow() {
    m_back->setVisible(backShown(*m_model));
    m_continue->setVisible(continueShown(*m_model));
    m_continue->setEnabled(mayContinue(*m_model));
    // A page says its reason as it opens; here only a change on the same page is said.
    const QString reason = continueReason(*m_model);
    const bool samePage = m_model->step() == m_reasonStep;
    if (samePage && reason != m_reason && continueShown(*m_model))
        announce(this, reason.isEmpty() ? tr("Continue is available.") : reason);
    m_reasonStep = m_model->step();
    m_reason = reason;
    if (m_continue->accessibleDescription() != reason) m_continue->setAccessibleDescription(reason);
}

void NavBar::goBack() {
    if (!backShown(*m_model)) return;
    if (const auto previous = stepFromRaw(rawValue(m_model->step()) - 1))
        m_model->setStep(*previous);
}

void NavBar::goOn() {
    // The gate is checked again here: a press may arrive by keyboard or programmatically.
    if (!continueShown(*m_model) || !mayContinue(*m_model)) return;
    switch (m_model->step()) {
    case Step::welcome:
        m_model->setStep(Step::prereqs);
        m_model->refresh();  // every press starts a new check
        return;
    case Step::prereqs: m_model->setStep(Step::files); return;
    case Step::files: m_model->setStep(Step::options); return;
    case Step::options: m_model->setStep(Step::build); return;
    case Step::build:
    case Step::done: return;
    }
}

}  // namespace kvn
