/*
 * Picks one language for the whole application and hooks its message catalogues into Qt. The
 * installer first drops the translators left by an earlier call, then matches the user's ordered
 * languages against the catalogue names found in the resources. English needs no catalogue, so
 * that path returns before anything is loaded. The list of installed translators is the only state
 * kept between calls.
 */
#include "gui/app/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include <clocale>

namespace kvn {

namespace {

const QString kCatalogues = QStringLiteral(":/i18n");
const QString kPrefix = QStringLiteral("korvane-setup_");

// The application object owns the translators, so each entry is a QPointer that turns null if the
// application deletes them first.
QList<QPointer<QTranslator>>& installed() {
    static QList<QPointer<QTranslator>> list;
    return list;
}

}  // namespace

QString Translations::choose(const QStringList& uiLanguages, const QStringList& available) {
    for (const QString& wanted : uiLanguages) {
        // "de-DE" and "de_DE" alike; a region-less catalogue serves every region.
        const QString name = QLocale(wanted).name();
        // QLocale turns a name it can't parse into "C", which says nothing about the user's wish.
        if (name == QLatin1String("C")) continue;
        const QString language = name.section(QLatin1Char('_'), 0, 0);
        // English ends the search at its place in the list: "en-US" before "de" gives "en" even
        // with a German catalogue.
        if (language == QLatin1String("en")) return QStringLiteral("en");
        if (available.contains(name)) return name;
        if (available.contains(language)) return language;
    }
    return QStringLiteral("en");
}

QStringList Translations::available() {
    QStringList languages;
    const QStringList files =
        QDir(kCatalogues).entryList({kPrefix + QStringLiteral("*.qm")}, QDir::Files);
    // "korvane-setup_de.qm" loses its prefix, then the three characters of ".qm", leaving "de".
    for (const QString& file : files) languages.append(file.mid(kPrefix.size()).chopped(3));
    return languages;
}

QString Translations::install(const QStringList& uiLanguages) {
    for (const QPointer<QTranslator>& t : std::as_const(installed())) {
        if (!t) continue;
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    installed().clear();

    const QString language = choose(uiLanguages, available());
    if (language == QLatin1String("en")) {
        // The C library's messages (a reason quoted in an alert: "Not a directory") follow
        // the pages' English too, not the locale's language.
        const QString first =
            uiLanguages.isEmpty() ? QString() : QLocale(uiLanguages.first()).name();
        // With only "fr-FR" wanted and no French catalogue, this switches the messages to "C"; an
        // empty list does too.
        if (!first.startsWith(QLatin1String("en")) && first != QLatin1String("C"))
            std::setlocale(LC_MESSAGES, "C");
        return language;
    }
    auto* own = new QTranslator(QCoreApplication::instance());
    if (own->load(kPrefix + language, kCatalogues)) {
        QCoreApplication::installTranslator(own);
        installed().append(own);
    } else {
        delete own;
    }
    // Loaded independently of the app's catalogue: either may fail and the other still serves.
    auto* qt = new QTranslator(QCoreApplication::instance());
    if (qt->load(QStringLiteral("qtbase_") + language,
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt);
        installed().append(qt);
    } else {
        delete qt;
    }
    return language;
}

}  // namespace kvn
