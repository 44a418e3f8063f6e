#include "cli/choices.h"

#include "core/model/model.h"
#include "core/model/path_text.h"
#include "core/model/paths.h"
#include "core/model/validation.h"

#include <QDir>
#include <QFileInfo>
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

QStringList inputProblems(const Model& model,
                          const QList<std::pair<const Choice*, QString>>& given) {
    const auto value = [&](const char* key) {
        for (const auto& [choice, v] : given)
            if (qstrcmp(choice->key, key) == 0) return v;
        for (const Choice& c : choices())
            if (qstrcmp(c.key, key) == 0) return (model.*c.get)();
        return QString();
    };
    const auto exists = [](const QString& p) { return QFileInfo::exists(p); };
    QStringList problems;
    const QString nsp = value("nsp");
    if (nsp.isEmpty())
        problems << QStringLiteral(
            "--nsp: no game dump chosen; pass --nsp FILE, your Ember "
            "Lattice 1.0.0 dump (.nsp)");
    else if (!exists(nsp))
        problems << QStringLiteral("--nsp: no file at ") + nsp;
    else if (QFileInfo(withoutTrailingSlash(nsp)).suffix().toLower() != QLatin1String("nsp"))
        problems << QStringLiteral("--nsp: ") + nsp +
                        QStringLiteral(" is not an .nsp dump (only .nsp dumps are supported)");
    const QString keys = value("keys");
    if (keys.isEmpty())
        problems << QStringLiteral("--keys: no keys file chosen; pass --keys FILE");
    else if (!exists(keys))
        problems << QStringLiteral("--keys: no file at ") + keys;
    const QString titleKeys = value("titleKeys");
    if (!titleKeys.isEmpty() && !exists(titleKeys))
        problems << QStringLiteral("--title-keys: no file at ") + titleKeys +
                        QStringLiteral(" (--title-keys \"\" for none)");
    const QString fonts = value("fonts");
    if (!fonts.isEmpty() && !QFileInfo(fonts).isDir())
        problems << QStringLiteral("--fonts: no folder at ") + fonts +
                        QStringLiteral(" (--fonts \"\" for the open-licensed replacements)");
    const QString out = value("out");
    if (out.isEmpty()) {
        problems << QStringLiteral("--out: no build folder chosen; pass --out DIR");
    } else {
        const QString buildPath = normalizedPath(out, true);
        for (const QString& kit : {Paths::kitCopy(), Paths::kit()}) {
            const QString kitPath = normalizedPath(kit, false);
            if (pathsOverlap(buildPath, kitPath)) {
                problems << QStringLiteral("--out: the build folder ") + out +
                                QStringLiteral(
                                    " must not be, contain or be inside the setup "
                                    "kit folder (") +
                                kitPath + QStringLiteral(")");
                break;
            }
        }
    }
    return problems;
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
