#pragma once
// Shared by the tests of the whole window's content: each test function gets a fresh one.

#include "core/model/staged_model.h"
#include "gui/window/content_view.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QObject>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace kvn::test {

// Runs the event loop until it is idle: until a round that delivers everything posted before
// it brings no event but its own marker (no layout request, queued call or deferred scroll
// left, none posted by those). The window has then laid itself out and taken every deferred
// step; a timer's work is waited for on its own condition.
inline bool settle(int patienceMs = 60000) {
    struct Counter : QObject {
        QObject* marker = nullptr;
        int seen = 0;
        bool eventFilter(QObject* to, QEvent* e) override {
            if (to != marker && e->type() != QEvent::Timer && e->type() != QEvent::ZeroTimerEvent)
                ++seen;
            return false;
        }
    };
    const QDeadlineTimer deadline(patienceMs);
    while (!deadline.hasExpired()) {
        QObject marker;
        Counter counter;
        counter.marker = &marker;
        bool delivered = false;
        QCoreApplication::instance()->installEventFilter(&counter);
        QMetaObject::invokeMethod(
            &marker, [&] { delivered = true; }, Qt::QueuedConnection);
        const bool done = QTest::qWaitFor([&] { return delivered; }, int(deadline.remainingTime()));
        QCoreApplication::instance()->removeEventFilter(&counter);
        if (done && counter.seen == 0) return true;
    }
    return false;
}

// A test object whose tests each run against the window's content: a private home, an
// empty folder as the kit (so that no check finds a real tool), a recording desktop and the
// model; the view once shown. Call openWindow() in init() and closeWindow() in cleanup().
class WindowTest : public QObject {
protected:
    void openWindow() {
        m_home = std::make_unique<TempHome>();
        m_emptyKit = std::make_unique<QTemporaryDir>();
        m_kit = std::make_unique<ScopedEnv>("KVN_SETUP_KIT", m_emptyKit->path().toUtf8());
        m_desktop = std::make_unique<FakeDesktop>();
        m_model = std::make_unique<StagedModel>(m_desktop.get());
    }
    // Shows the content view at `size`; false when it is never exposed.
    [[nodiscard]] bool showView(QSize size) {
        m_view = std::make_unique<ContentView>(m_model.get());
        m_view->resize(size);
        m_view->show();
        return QTest::qWaitForWindowExposed(m_view.get());
    }
    // The view goes first and the home last: each part lives as long as what uses it.
    void closeWindow() {
        m_view.reset();
        m_model.reset();
        m_desktop.reset();
        m_kit.reset();
        m_emptyKit.reset();
        m_home.reset();
    }

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<QTemporaryDir> m_emptyKit;
    std::unique_ptr<ScopedEnv> m_kit;
    std::unique_ptr<FakeDesktop> m_desktop;
    std::unique_ptr<StagedModel> m_model;
    std::unique_ptr<ContentView> m_view;
};

}  // namespace kvn::test
