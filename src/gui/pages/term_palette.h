#pragma once

#include "core/runner/term_line.h"

#include <QColor>

namespace kvn {

// The colours a tool's output asks for, as the log draws them on its dark panel.

// One of the 256 indexed colours: the 16 basic ones (lightened where the usual ones vanish
// on the panel), the 6 by 6 by 6 cube, then the ramp of 24 grays.
QColor termIndexedColor(int index);

// A run's colour: an indexed one, a direct RGB one, or `fallback` where the tool set none.
QColor termColor(const TermColor& color, const QColor& fallback);

}  // namespace kvn
