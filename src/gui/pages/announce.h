#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace kvn {

// Speaks a short message through assistive tools, for a change that moves no focus (a
// stage reached, a notice shown, a confirmation): a hidden notification of the window is
// shown with the text, which screen readers read out as it appears. Messages keep their
// order, a few at most wait (older ones are dropped, never a flood), and the same text
// given again while it waits is said once. A message whose `current` answers false when its
// turn comes is out of date (a stage after the run ended) and dropped. While a dialog of
// the window (an alert, an open panel) has the focus, messages wait for it to close.
void announce(QWidget* from, const QString& text, std::function<bool()> current = {});

}  // namespace kvn
