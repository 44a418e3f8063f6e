#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

class QWidget;

namespace kvn {

// Holds a window's painting until the images its first frame shows have arrived from other
// cores, so that it opens whole instead of filling in: updates stay disabled until each
// awaited signal has come, or until `bound` has passed (then it paints without the images,
// which show when they come). Construct before showing the window; lives as its child.
class FirstFrameHold : public QObject {
public:
    FirstFrameHold(QWidget* window, std::chrono::milliseconds bound);

    // Holds until `sender` emits `arrived`, when `waiting` (otherwise it has arrived already).
    template <class Sender, class Signal>
    void await(bool waiting, Sender* sender, Signal arrived) {
        if (!waiting || m_released) return;
        ++m_pending;
        connect(sender, arrived, this, &FirstFrameHold::oneArrived, Qt::SingleShotConnection);
    }

    // Whether the window may paint.
    bool released() const { return m_released; }

private:
    void oneArrived();
    void release();

    QWidget* m_window;
    QTimer m_bound;
    int m_pending = 0;
    bool m_released = false;
};

}  // namespace kvn
