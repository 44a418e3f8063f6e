#pragma once

#include "core/platform/detached_start.h"

#include <QString>

#include <optional>

// How the desktop opens a path and reveals one in the file viewer. The choice follows the
// platform table and the item; only the calls to the system are left to the desktop.
namespace kvn::opening {

// What opening a path takes.
struct OpenStep {
    enum class Kind {
        start,           // start `command` (the system's opener, or an app bundle's executable)
        nothing,         // an app bundle without a usable executable: nothing is started
        defaultHandler,  // hand the path to the desktop's default handler
    };
    Kind kind = Kind::defaultHandler;
    DetachedCommand command;
};

// The system's opener when the platform has one. Without one, a finished app (a folder
// named *.app, trailing slashes ignored) is started from its own executable, in the folder
// that holds the bundle; anything else goes to the default handler.
OpenStep forOpen(const QString& path);

// Revealing through the system's opener with its reveal arguments, when the platform has
// one; nothing when the desktop asks the file manager itself.
std::optional<DetachedCommand> revealCommand(const QString& path);

// The item a file manager is asked to show: the path made absolute.
QString revealItem(const QString& path);

// When no file manager answers the request to reveal: the folder that holds the item,
// which is opened instead.
QString revealFallbackFolder(const QString& path);

}  // namespace kvn::opening
