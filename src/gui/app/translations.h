#pragma once

#include <QString>
#include <QStringList>

namespace kvn {

// The window's language: the first of the user's languages that the app has a catalogue
// for, with Qt's own strings (file chooser, alerts' standard buttons) in that same language,
// so that no dialog speaks another language than the pages. English, the source texts, when
// the user prefers it or no catalogue matches. The command line never loads any.
class Translations {
public:
    // The chosen language ("de", or "en" for the source texts) for the user's languages,
    // most wanted first as QLocale::uiLanguages() gives them ("de-DE", "en-US", "de").
    static QString choose(const QStringList& uiLanguages, const QStringList& available);
    // The languages the app carries a catalogue for, from its resources.
    static QStringList available();
    // Installs the app's and Qt's catalogues for the chosen language on the application,
    // replacing any installed before; returns the language. Call after the QApplication,
    // before any window.
    static QString install(const QStringList& uiLanguages);
};

}  // namespace kvn
