#include "gui/app/first_paint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace kvn {

namespace {

class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* window) : QObject(window), m_window(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (m_seen || event->type() != QEvent::Paint || !watched->isWidgetType() ||
            static_cast<QWidget*>(watched)->window() != m_window)
            return false;
        m_seen = true;
        // Painting and the flush to the screen finish within this event's handling; the
        // zero timer runs right after them.
        QTimer::singleShot(0, this, [] {
            timespec now{};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("first-paint %lld\n", now.tv_sec * 1000000000LL + now.tv_nsec);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
        return false;
    }

private:
    QWidget* m_window;
    bool m_seen = false;
};

}  // namespace

void quitAfterFirstPaintIfAsked(QWidget* window) {
    if (qEnvironmentVariable("KVN_BENCH_FIRST_PAINT") != QLatin1String("1")) return;
    // Any widget of the window may be the first to paint: watch them all.
    QCoreApplication::instance()->installEventFilter(new FirstPaint(window));
}

}  // namespace kvn
