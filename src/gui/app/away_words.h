#pragma once

#include <QString>

namespace kvn {

// Where the window went when it was closed during a build, for the words said then.
enum class WindowAway {
    hidden,     // hidden; opening the application again brings it back
    tray,       // hidden, with an icon in the system tray
    minimised,  // minimised to the task list
};

// What a screen reader says as the window goes away during a build: that the build goes on,
// and how to come back to the window. Every way the window leaves uses these words.
QString windowAwayText(WindowAway how);

}  // namespace kvn
