#include "gui/app/first_frame_hold.h"

#include <QWidget>

namespace kvn {

FirstFrameHold::FirstFrameHold(QWidget* window, std::chrono::milliseconds bound)
    : QObject(window), m_window(window) {
    m_window->setUpdatesEnabled(false);
    m_bound.setSingleShot(true);
    connect(&m_bound, &QTimer::timeout, this, &FirstFrameHold::release);
    m_bound.start(bound);
    // Nothing awaited by the time the event loop runs: nothing to hold for.
    QTimer::singleShot(0, this, [this] {
        if (m_pending == 0) release();
    });
}

void FirstFrameHold::oneArrived() {
    if (--m_pending == 0) release();
}

void FirstFrameHold::release() {
    if (m_released) return;
    m_released = true;
    m_bound.stop();
    m_window->setUpdatesEnabled(true);
}

}  // namespace kvn
