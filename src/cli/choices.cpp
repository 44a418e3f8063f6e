#include "cli/choices.h"

#include "core/model/model.h"
#include "core/model/paths.h"
#include "core/model/validation.h"

#include <QDir>
#include <QSettings>

namespace kvn::cli {

QString absolutePath(const QString& path) {
    if (path.isEmpty()) return path;
    QString p = path;
    if (p == QLatin1String("~") || p.startsWith(QLatin1String("~/"))) p = Paths::home() + p.mid(1);
    return QDir::cleanPath(QDir::current().absoluteFilePath(p));
}

QString resolutionLabel(const QString& value) {
    return value.isEmpty() ? QStringLiteral("stock (1600x900)") : value;
}

namespace {

// The terminal's words for a fault of one choice, naming its option and the path.
QString problemText(const Choice& c, const QString& value, const ChoiceVerdict& verdict) {
    const QString option = QStringLiteral("--") + QLatin1String(c.option);
    switch (verdict.fault) {
    case ChoiceFault::none: return {};
    case ChoiceFault::notChosen:
        if (c.id == ChoiceId::nsp)
            return option + QStringLiteral(
                                ": no game dump chosen; pass --nsp FILE, your Ember Lattice "
                                "1.0.0 dump (.nsp)");
        if (c.id == ChoiceId::keys)
            return option + QStringLiteral(": no keys file chosen; pass --keys FILE");
        return option + QStringLiteral(": no build folder chosen; pass --out DIR");
    case ChoiceFault::notThere:
        if (c.kind == ChoiceKind::optionalFolder)
            return option + QStringLiteral(": no folder at ") + value + QStringLiteral(" (") +
                   option + QStringLiteral(" \"\" for the open-licensed replacements)");
        if (c.kind == ChoiceKind::optionalFile)
            return option + QStringLiteral(": no file at ") + value + QStringLiteral(" (") +
                   option + QStringLiteral(" \"\" for none)");
        return option + QStringLiteral(": no file at ") + value;
    case ChoiceFault::isFolder:
        return option + QStringLiteral(": ") + value + QStringLiteral(" is a folder, not a file");
    case ChoiceFault::notRegular:
        return option + QStringLiteral(": ") + value +
               QStringLiteral(" is not a regular file (a pipe or a device is never read)");
    case ChoiceFault::badName:
        return option + QStringLiteral(": the name ") + value +
               QStringLiteral(
                   " cannot be used: it is not valid UTF-8; rename the file or folder and "
                   "pass the new name");
    case ChoiceFault::wrongType:
        return option + QStringLiteral(": ") + value +
               QStringLiteral(" is not an .nsp dump (only .nsp dumps are supported)");
    case ChoiceFault::overlapsKit:
        return option + QStringLiteral(": the build folder ") + value +
               QStringLiteral(" must not be, contain or be inside the setup kit folder (") +
               verdict.kitPath + QStringLiteral(")");
    }
    return {};
}

}  // namespace

QStringList inputProblems(const Model& model,
                          const QList<std::pair<const Choice*, QString>>& given) {
    QStringList problems;
    for (const Choice& c : choices()) {
        QString value = (model.*c.get)();
        for (const auto& [g, v] : given)
            if (g == &c) value = v;
        const ChoiceVerdict verdict = checkChoice(c, value);
        if (verdict.fault != ChoiceFault::none) problems << problemText(c, value, verdict);
    }
    return problems;
}

QString outSpacesWarning(const QString& out) {
    if (!hasSpaces(out)) return {};
    return QStringLiteral("--out: the build folder ") + out +
           QStringLiteral(
               " contains spaces; the build is only tested in folders without spaces, and "
               "the default (") +
           Paths::defaultOut() + QStringLiteral(") is safest");
}

GivenChoices::GivenChoices(Model& model, const QList<std::pair<const Choice*, QString>>& values)
    : m_model(model) {
    QList<std::pair<ChoiceId, QString>> given;
    {
        // Closed before the write starts: one handle on the file at a time.
        const std::unique_ptr<QSettings> saved = Model::openUserDefaults();
        for (const auto& [choice, value] : values) {
            m_before.append({choice, (model.*choice->get)(),
                             saved && saved->contains(QLatin1String(choice->key))});
            given.append({choice->id, value});
        }
    }
    // One write for all of them, whose sync runs beside the build's start.
    model.setChoices(given);
}

// Gone before the process is: the given choices are on the disk, or said not to be.
GivenChoices::~GivenChoices() { settle(); }

bool GivenChoices::settle() {
    if (m_settled) return false;
    m_settled = true;
    m_model.settleChoicesSave(kSaveWaitMs);
    return true;
}

void GivenChoices::restore() {
    settle();
    for (const Before& b : m_before) (m_model.*b.choice->set)(b.value);
    const std::unique_ptr<QSettings> saved = Model::openUserDefaults();
    if (!saved) return;
    // A choice never saved before stays unsaved: the model's default (the build folder's
    // follows the home folder) must not become a fixed value.
    for (const Before& b : m_before)
        if (!b.wasSaved) saved->remove(QLatin1String(b.choice->key));
    saved->sync();
}

}  // namespace kvn::cli
