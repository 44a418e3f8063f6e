#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace kvn {

// Where the window's own buttons go in its top strip: a group at the left edge and a group
// at the right edge, each in its order on the screen. The side is the desktop's, in every
// writing direction (its other windows keep theirs too).
struct ButtonLayout {
    enum class Button { close, minimise, maximise };
    QList<Button> left;
    QList<Button> right;
    bool operator==(const ButtonLayout&) const = default;
};

// Reads a desktop's button layout, as GNOME's "button-layout" setting writes it: names
// separated by commas, those before the colon at the left, those after it at the right, each
// side in reading order ("appmenu:minimize,maximize,close"). Names that are not window
// buttons (appmenu, menu, icon, spacer) and unknown ones are skipped, a repeated button keeps
// its first place, and a text without a colon puts every button at the left, as the desktop
// does. No window button at all (an empty or unreadable setting): nullopt, and the caller
// keeps its own default, since the window never goes without its buttons.
std::optional<ButtonLayout> parseButtonLayout(const QString& text);

}  // namespace kvn
