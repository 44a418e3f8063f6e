// The walk through the pages: which step offers Back and Continue, the gate of each step,
// the reason a closed gate gives, and where each press leads.
#include "core/model/model.h"

#include <QCoreApplication>
#include <QStringList>

namespace kvn {

bool Model::mayGoBack() const {
    const auto kind = m_state.kind;
    return m_step != Step::welcome && m_step != Step::done && kind != BuildState::Kind::running &&
           kind != BuildState::Kind::cancelling;
}

bool Model::continueShown() const { return rawValue(m_step) <= rawValue(Step::options); }

bool Model::mayContinue() const {
    switch (m_step) {
    case Step::welcome: return m_accepted;
    case Step::prereqs: return prereqsOK();
    case Step::files: return !fileError().has_value();
    case Step::options: return !outError().has_value();
    case Step::build:
    case Step::done: break;
    }
    return false;
}

// The required tools the check did not find, by name: what to install is then heard, not
// only seen in the list.
QString Model::missingToolsText() const {
    QStringList missing;
    for (const Prereq& p : m_prereqs)
        if (p.required && !p.ok) missing.append(p.title);
    if (missing.isEmpty())
        return QCoreApplication::translate(
            "kvn::Model", "a required tool is missing: Install, or skip (advanced).");
    const QString text = missing.size() == 1
                             ? QCoreApplication::translate(
                                   "kvn::Model", "%1 is missing: Install, or skip (advanced).")
                             : QCoreApplication::translate(
                                   "kvn::Model", "%1 are missing: Install, or skip (advanced).");
    const QString last = missing.takeLast();
    return text.arg(missing.isEmpty() ? last
                                      : QCoreApplication::translate("kvn::Model", "%1 and %2")
                                            .arg(missing.join(QStringLiteral(", ")), last));
}

QString Model::continueReason() const {
    if (!continueShown() || mayContinue()) return {};
    const QString unavailable =
        QCoreApplication::translate("kvn::Model", "Continue is unavailable: ");
    switch (m_step) {
    case Step::welcome:
        return unavailable + QCoreApplication::translate(
                                 "kvn::Model", "tick the box to confirm that you own the game.");
    case Step::prereqs:
        if (m_checking || m_prereqs.isEmpty())
            return unavailable + QCoreApplication::translate("kvn::Model", "the check is running.");
        return unavailable + missingToolsText();
    case Step::files: return unavailable + fileError().value_or(QString());
    case Step::options: return unavailable + outError().value_or(QString());
    case Step::build:
    case Step::done: break;
    }
    return {};
}

void Model::goBack() {
    if (!mayGoBack()) return;
    if (const auto previous = stepFromRaw(rawValue(m_step) - 1)) setStep(*previous);
}

void Model::goOn() {
    if (!continueShown() || !mayContinue()) return;
    switch (m_step) {
    case Step::welcome:
        setStep(Step::prereqs);
        refresh();  // every press starts a new check, also after coming back to Welcome
        return;
    case Step::prereqs: setStep(Step::files); return;
    case Step::files: setStep(Step::options); return;
    case Step::options: setStep(Step::build); return;  // the Build page starts the build
    case Step::build:
    case Step::done: return;
    }
}

}  // namespace kvn
