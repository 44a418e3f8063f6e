/*
 * Splits a button-layout text at its first colon and reads the left half, then the right, through
 * one lambda. Both calls share the list of buttons already placed, so a button named on both sides
 * stays on the left only.
 */
#include "core/platform/button_layout.h"

#include <QStringList>

namespace kvn {

std::optional<ButtonLayout> parseButtonLayout(const QString& text) {
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const QString leftText = colon < 0 ? text : text.left(colon);
    // Past a second colon nothing is read: the desktop has only two sides.
    const QString rightText =
        colon < 0 ? QString() : text.mid(colon + 1).section(QLatin1Char(':'), 0, 0);
    ButtonLayout layout;
    QList<ButtonLayout::Button> seen;
    const auto readSide = [&seen](const QString& side, QList<ButtonLayout::Button>& into) {
        for (const QString& raw : side.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString name = raw.trimmed();
            std::optional<ButtonLayout::Button> button;
            if (name == QLatin1String("close"))
                button = ButtonLayout::Button::close;
            else if (name == QLatin1String("minimize"))
                button = ButtonLayout::Button::minimise;
            else if (name == QLatin1String("maximize"))
                button = ButtonLayout::Button::maximise;
            // For "close,menu:minimize,close" this leaves close on the left and minimise on the
            // right: "menu" sets no button, and the second close is already in `seen`.
            if (!button || seen.contains(*button)) continue;
            seen.append(*button);
            into.append(*button);
        }
    };
    readSide(leftText, layout.left);
    readSide(rightText, layout.right);
    if (seen.isEmpty()) return std::nullopt;
    return layout;
}

}  // namespace kvn
