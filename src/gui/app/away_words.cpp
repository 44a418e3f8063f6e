/*
 * Gives each way the window can leave during a build its own translated text, looked up on every
 * call so that it follows the translators installed by then.
 */
#include "gui/app/away_words.h"

#include <QCoreApplication>

namespace kvn {

QString windowAwayText(WindowAway how) {
    switch (how) {
    case WindowAway::hidden:
        return QCoreApplication::translate(
            "kvn::WindowAway",
            "The build goes on with the window hidden. To come back to it, open Korvane "
            "Setup again.");
    case WindowAway::tray:
        return QCoreApplication::translate(
            "kvn::WindowAway",
            "The build goes on with the window hidden. To come back to it, choose Show from "
            "the Korvane Setup icon in the system tray.");
    case WindowAway::minimised:
        return QCoreApplication::translate(
            "kvn::WindowAway",
            "The build goes on with the window minimised. To come back to it, choose Korvane "
            "Setup in the task list, or press Alt+Tab.");
    }
    // Reached only by a value outside the enumerators; without a default label, compilers can warn
    // about one not handled.
    return {};
}

}  // namespace kvn
