/*
 * Turns the colours a tool asks for into the ones to paint, with termColor() choosing by kind and
 * termIndexedColor() splitting the index range into three.
 */
#include "gui/pages/term_palette.h"

namespace kvn {

namespace {
// The 16 colours, lightened where the usual ones vanish on the dark panel.
QColor basicColor(int i) {
    static const QRgb table[16] = {0x6e7681, 0xff6b6b, 0x7ee07e, 0xf5d76e, 0x6cb6ff, 0xe08cf0,
                                   0x5fd7d7, 0xd0d0d0, 0x8b949e, 0xff8f8f, 0xa6f0a6, 0xffe98a,
                                   0x9acbff, 0xf2b0ff, 0x8ef0f0, 0xffffff};
    // The mask keeps the lookup inside the table for any value, negative ones included.
    return QColor(table[i & 15]);
}
}  // namespace

QColor termIndexedColor(int i) {
    if (i < 16) return basicColor(i);
    if (i < 232) {
        static const int level[6] = {0, 95, 135, 175, 215, 255};
        const int k = i - 16;
        // The offset is read as three base-6 digits: index 110 gives 94, digits 2, 3, 4, so (135,
        // 175, 215).
        return QColor(level[k / 36], level[k / 6 % 6], level[k % 6]);
    }
    // Runs from 8 at index 232 to 238 at 255.
    const int g = 8 + 10 * (i - 232);
    return QColor(g, g, g);
}

QColor termColor(const TermColor& c, const QColor& fallback) {
    switch (c.kind) {
    case TermColor::Kind::none: return fallback;
    case TermColor::Kind::indexed: return termIndexedColor(int(c.value));
    case TermColor::Kind::rgb: return QColor(QRgb(c.value));
    }
    return fallback;
}

}  // namespace kvn
