#pragma once

#include <QStringList>

namespace kvn::cli {

// What --quiet still says of a failed run, so that the reason is never hidden: the last line
// the log marks as an error (the window's red lines) with up to kFailingContext lines on
// each side, or, with no error line, the last kFailingTail lines. Blank lines at either end
// are left out.
constexpr qsizetype kFailingContext = 3;
constexpr qsizetype kFailingTail = 5;
QStringList failingLines(const QStringList& lines);

}  // namespace kvn::cli
