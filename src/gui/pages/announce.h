#pragma once

#include <QString>

class QWidget;

namespace kvn {

// Speaks a short message through assistive tools, for a change that moves no focus (a
// stage reached, a notice shown, a confirmation): a hidden notification of the window is
// shown with the text, which screen readers read out as it appears. Messages keep their
// order, a few at most wait (older ones are dropped, never a flood), and the same text
// given again while it waits is said once.
void announce(QWidget* from, const QString& text);

}  // namespace kvn
