#pragma once

#include <QString>

class QWidget;

namespace kvn {

// Brings a window forward: shown again if hidden, out of the task list if minimised (a
// maximised window stays maximised), raised and given the focus. `token` is the desktop's
// permission to take the focus (an xdg-activation token from a notification or a second
// launch); without one the window asks with what it has.
void bringForward(QWidget* window, const QString& token = {});

}  // namespace kvn
