/*
 * Works out how much of a screen a window may plan for, judging by the platform name whether to
 * hold back a reserve.
 */
#include "gui/window/screen_room.h"

#include <QGuiApplication>
#include <QScreen>

namespace kvn {

QSize ScreenRoom::of(const QSize& available, bool hidden) {
    if (!hidden) return available;
    // Each axis separately: 160x800 gives 80x704, as 64 is under half of 160.
    return (available - kHiddenPanels).expandedTo(available / 2);
}

QSize ScreenRoom::of(const QScreen* screen) {
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return {1280, 800};
    return of(screen->availableSize(), panelsHidden());
}

bool ScreenRoom::panelsHidden() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace kvn
