#pragma once
// The texts of the desktop entry and of the AppStream metainfo (packaging/), kept here so
// that the window's catalogue carries their translations too: packaging/localise_entry.py
// writes them into the installed files at build time, and fails the build when a text of
// those files is missing here or untranslated. Each text is word for word as it stands in
// packaging/ (runs of white space count as one space).

#include <QtGlobal>

namespace kvn::desktop_entry {

inline constexpr const char* kTexts[] = {
    // The entry's Name and the metainfo's name: the product's name.
    QT_TRANSLATE_NOOP("DesktopEntry", "Korvane Setup"),
    QT_TRANSLATE_NOOP("DesktopEntry", "Setup Assistant"),
    // The entry's Comment and the metainfo's summary.
    QT_TRANSLATE_NOOP("DesktopEntry", "Build Korvane on this computer from your own game files"),
    // Search words: separated and ended by semicolons, as the entry writes them.
    QT_TRANSLATE_NOOP("DesktopEntry", "build;setup;korvane;"),
    // The metainfo's description.
    QT_TRANSLATE_NOOP(
        "DesktopEntry",
        "Korvane Setup walks you through six short pages and builds Korvane, a native app, on "
        "your own computer from your own game dump and keys. It checks the prerequisites, "
        "runs the build tool of its kit with live output and a stage display, lets you cancel "
        "and resume at any time, and finally opens or moves the finished app."),
    QT_TRANSLATE_NOOP("DesktopEntry",
                      "Nothing from the game is included. Your files are passed to the build "
                      "tool by path only."),
    // The metainfo's screenshot captions.
    QT_TRANSLATE_NOOP("DesktopEntry", "The welcome page"),
    QT_TRANSLATE_NOOP("DesktopEntry", "The prerequisites checked"),
    QT_TRANSLATE_NOOP("DesktopEntry", "A build running, with its stages and live output"),
};

}  // namespace kvn::desktop_entry
