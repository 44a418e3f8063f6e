#include "cli/choices.h"

#include "core/model/model.h"
#include "core/model/paths.h"

#include <QDir>
#include <QSettings>

namespace kvn::cli {

const QList<Resolution>& resolutions() {
    static const QList<Resolution> list{
        {QString(), {QStringLiteral("stock"), QStringLiteral("1600x900"), QString()}},
        {QStringLiteral("1920x1080"), {QStringLiteral("1920x1080")}},
        {QStringLiteral("2560x1440"), {QStringLiteral("2560x1440")}},
        {QStringLiteral("3200x1800"), {QStringLiteral("3200x1800")}},
        {QStringLiteral("3840x2160"), {QStringLiteral("3840x2160")}},
    };
    return list;
}

QString absolutePath(const QString& path) {
    if (path.isEmpty()) return path;
    QString p = path;
    if (p == QLatin1String("~") || p.startsWith(QLatin1String("~/"))) p = Paths::home() + p.mid(1);
    return QDir::cleanPath(QDir::current().absoluteFilePath(p));
}

const QList<Choice>& choices() {
    static const QList<Choice> list{
        {"nsp", "nsp", &Model::nsp, &Model::setNsp, true},
        {"keys", "keys", &Model::keys, &Model::setKeys, true},
        {"title-keys", "titleKeys", &Model::titleKeys, &Model::setTitleKeys, true},
        {"fonts", "fonts", &Model::fonts, &Model::setFonts, true},
        {"out", "out", &Model::out, &Model::setOut, true},
        {"render-res", "renderRes", &Model::renderRes, &Model::setRenderRes, false},
    };
    return list;
}

std::optional<QString> storedResolution(const QString& given) {
    for (const Resolution& r : resolutions())
        if (r.names.contains(given.trimmed().toLower())) return r.value;
    return std::nullopt;
}

QString resolutionLabel(const QString& value) {
    return value.isEmpty() ? QStringLiteral("stock (1600x900)") : value;
}

GivenChoices::GivenChoices(Model& model, const QList<std::pair<const Choice*, QString>>& values)
    : m_model(model) {
    const QSettings saved;
    for (const auto& [choice, value] : values) {
        m_before.append(
            {choice, (model.*choice->get)(), saved.contains(QLatin1String(choice->key))});
        (model.*choice->set)(value);
    }
}

void GivenChoices::restore() {
    QSettings saved;
    for (const Before& b : m_before) {
        (m_model.*b.choice->set)(b.value);
        // A choice never saved before stays unsaved: the model's default (the build
        // folder's follows the home folder) must not become a fixed value.
        if (!b.wasSaved) saved.remove(QLatin1String(b.choice->key));
    }
    saved.sync();
}

}  // namespace kvn::cli
