#include "core/model/choices.h"

#include "core/model/model.h"
#include "core/model/paths.h"

namespace kvn {

const QList<Choice>& choices() {
    static const QList<Choice> list{
        {ChoiceId::nsp,
         "nsp",
         "nsp",
         ChoiceKind::requiredFile,
         "nsp",
         "FILE",
         &Model::nsp,
         &Model::setNsp,
         &Model::nspChanged,
         nullptr,
         {QStringLiteral("Your Ember Lattice 1.0.0 dump (.nsp)")},
         "nsp"},
        {ChoiceId::keys,
         "keys",
         "keys",
         ChoiceKind::requiredFile,
         nullptr,
         "FILE",
         &Model::keys,
         &Model::setKeys,
         &Model::keysChanged,
         nullptr,
         {QStringLiteral("Your console's keys file")},
         "keys"},
        {ChoiceId::titleKeys,
         "title-keys",
         "titleKeys",
         ChoiceKind::optionalFile,
         nullptr,
         "FILE",
         &Model::titleKeys,
         &Model::setTitleKeys,
         &Model::titleKeysChanged,
         nullptr,
         {QStringLiteral("The title keys file, only if your dump needs it"),
          QStringLiteral("(\"\" for none)")},
         "keys"},
        {ChoiceId::fonts,
         "fonts",
         "fonts",
         ChoiceKind::optionalFolder,
         nullptr,
         "DIR",
         &Model::fonts,
         &Model::setFonts,
         &Model::fontsChanged,
         nullptr,
         {QStringLiteral("Your console's shared fonts folder (\"\" for none:"),
          QStringLiteral("open-licensed replacements are used)")}},
        {ChoiceId::out,
         "out",
         "out",
         ChoiceKind::buildFolder,
         nullptr,
         "DIR",
         &Model::out,
         &Model::setOut,
         &Model::outChanged,
         &Paths::defaultOut,
         {QStringLiteral("The build folder, about 25 GB; keep it after setup"),
          QStringLiteral("(default ~/Korvane/build)")}},
        {ChoiceId::renderRes,
         "render-res",
         "renderRes",
         ChoiceKind::resolution,
         nullptr,
         "RES",
         &Model::renderRes,
         &Model::setRenderRes,
         &Model::renderResChanged,
         nullptr,
         {QStringLiteral("stock (1600x900), 1920x1080, 2560x1440, 3200x1800 or"),
          QStringLiteral("3840x2160")}},
    };
    return list;
}

const Choice& choice(ChoiceId id) {
    // The rows are in the order of the ids.
    return choices()[qsizetype(id)];
}

const Choice* choiceWithKey(QLatin1String key) {
    for (const Choice& c : choices())
        if (key == QLatin1String(c.key)) return &c;
    return nullptr;
}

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

std::optional<QString> storedResolution(const QString& given) {
    for (const Resolution& r : resolutions())
        if (r.names.contains(given.trimmed().toLower())) return r.value;
    return std::nullopt;
}

}  // namespace kvn
