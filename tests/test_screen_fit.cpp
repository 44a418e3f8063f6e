// The real application's window on a real display server, small or scaled: maximising and
// restoring it while a build runs, and whether all of it fits the screen. Run by
// desktop/screen_session.sh under weston (native Wayland, a 1024x600 output) and under Xvfb
// with a window manager at scale 2 on 1920x1080; it needs that display, not offscreen.
#include "core/model/model.h"
#include "core/platform/desktop.h"
#include "gui/app/application.h"
#include "gui/app/window_activation.h"
#include "gui/widgets/buttons.h"
#include "gui/window/content_view.h"
#include "gui/window/main_window.h"
#include "gui/window/nav_bar.h"
#include "support/test_support.h"

#include <QApplication>
#include <QDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QWindow>
#include <QtTest>

#include <cstdio>
#include <cstdlib>

using namespace kvn;
using namespace kvn::test;

namespace {

// The display server, the stand-in tool (a Python program) and the machine may all be slow.
constexpr int kPatience = 60000;

// Counts the frames the window draws: one after the compositor has taken the commit before
// it shows that the connection survived that commit.
class FrameCounter : public QObject {
public:
    explicit FrameCounter(QWindow* window) : m_window(window) { window->installEventFilter(this); }
    int frames = 0;
    // Asks for one more frame and waits for it.
    bool nextFrame() {
        const int before = frames;
        m_window->requestUpdate();
        return QTest::qWaitFor([&] { return frames > before; }, kPatience);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && event->type() == QEvent::UpdateRequest) ++frames;
        return false;
    }

private:
    QWindow* m_window;
};

QString sizeText(const QSize& s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()); }

}  // namespace

class TestScreenFit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QSKIP("needs a display server (desktop/screen_session.sh runs it on one)");
        qInfo("platform %s, screen %s available %s, device pixel ratio %.2f",
              qPrintable(QGuiApplication::platformName()),
              qPrintable(sizeText(QGuiApplication::primaryScreen()->size())),
              qPrintable(sizeText(QGuiApplication::primaryScreen()->availableSize())),
              QGuiApplication::primaryScreen()->devicePixelRatio());
    }

    void init() {
        m_home = std::make_unique<TempHome>();
        // A stand-in build tool that waits in its seventh stage until it is let go.
        m_kit = std::make_unique<QTemporaryDir>();
        QFile tool(fixture("tool_go.py"));
        QVERIFY(tool.open(QIODevice::ReadOnly));
        writeScript(m_kit->path() + "/tools/kvn_setup_cmd.py", tool.readAll());
        m_kitEnv = std::make_unique<ScopedEnv>("KVN_SETUP_KIT", m_kit->path().toUtf8());
        m_go = m_home->path() + "/go";
        m_goEnv = std::make_unique<ScopedEnv>("TOOL_GO_FILE", QFile::encodeName(m_go));
    }
    void cleanup() {
        QFile(m_go).open(QIODevice::WriteOnly);  // a failed test lets its tool end
        m_goEnv.reset();
        m_kitEnv.reset();
        m_kit.reset();
        m_home.reset();
    }

    // Maximising (with the strip's button, then as the server itself would) and restoring
    // with a double click on the strip, while the tool waits in a stage: the window takes the size the display server
    // gives it each time (on a short Wayland output a window that insists on a larger
    // minimum is a protocol error that ends the app and its build), and the build then
    // goes on to its end.
    void maximiseAndRestoreDuringABuild() {
        FakeDesktop desktop;
        Application korvane(&desktop);
        MainWindow* window = korvane.window();
        QVERIFY(QTest::qWaitForWindowExposed(window, kPatience));
        QVERIFY(window->titleStrip());
        FrameCounter frames(window->windowHandle());
        const QSize normal = window->size();

        Model* model = korvane.model();
        model->setStep(Step::build);
        model->startBuild();
        QTRY_VERIFY_WITH_TIMEOUT(model->stageIndex() >= 7, kPatience);

        for (int round = 0; round < 2; ++round) {
            // First with the strip's button, then as when the server maximises the window by
            // itself (a key of the desktop's): the minimum is still set when the size comes.
            if (round == 0)
                QTest::mouseClick(window->titleStrip()->button(WindowButton::Role::maximise),
                                  Qt::LeftButton);
            else
                window->showMaximized();
            QTRY_VERIFY_WITH_TIMEOUT(window->isMaximized(), kPatience);
            // The size the server configured arrives after the state (where the window already
            // filled the screen's free area, that is its size still).
            const QSize room = window->screen()->availableSize();
            QTRY_VERIFY2_WITH_TIMEOUT(
                window->size() != normal || window->size() == room,
                qPrintable(QStringLiteral("round %1: still %2 (normal), the screen's room %3")
                               .arg(round)
                               .arg(sizeText(window->size()), sizeText(room))),
                kPatience);
            const QSize maximised = window->size();
            const QRect screen = window->screen()->geometry();
            QVERIFY2(maximised.width() <= screen.width() && maximised.height() <= screen.height(),
                     qPrintable(sizeText(maximised) + " on " + sizeText(screen.size())));
            QVERIFY2(window->minimumWidth() <= maximised.width() &&
                         window->minimumHeight() <= maximised.height(),
                     qPrintable("minimum " + sizeText(window->minimumSize()) + ", maximised " +
                                sizeText(maximised)));
            // Two frames drawn at the new size: the server has taken the commit, and the
            // connection is still there.
            QVERIFY(frames.nextFrame());
            QVERIFY(frames.nextFrame());
            QCOMPARE(window->size(), maximised);
            QCOMPARE(model->state().kind, BuildState::Kind::running);

            QTest::mouseDClick(window->titleStrip(), Qt::LeftButton, {}, QPoint(200, 10));
            QTRY_VERIFY_WITH_TIMEOUT(!window->isMaximized(), kPatience);
            QTRY_COMPARE_WITH_TIMEOUT(window->size(), normal, kPatience);
            QVERIFY(frames.nextFrame());
            QCOMPARE(model->state().kind, BuildState::Kind::running);
        }

        QVERIFY(QFile(m_go).open(QIODevice::WriteOnly));
        QTRY_COMPARE_WITH_TIMEOUT(model->state().kind, BuildState::Kind::finished, kPatience);
        QCOMPARE(model->step(), Step::done);
        QVERIFY(window->isVisible());
        QVERIFY(frames.nextFrame());
    }

    // The whole window lies on the screen with room to spare for nothing hidden: its frame
    // inside the screen's available area, and Back and Continue inside the screen, on every
    // page with both of them.
    void windowFitsTheScreen() {
        FakeDesktop desktop;
        Application korvane(&desktop);
        MainWindow* window = korvane.window();
        QVERIFY(QTest::qWaitForWindowExposed(window, kPatience));
        const QRect available = window->screen()->availableGeometry();
        QVERIFY2(window->minimumWidth() <= available.width() &&
                     window->minimumHeight() <= available.height(),
                 qPrintable("minimum " + sizeText(window->minimumSize()) + " on " +
                            sizeText(available.size())));
        QVERIFY2(window->width() <= available.width() && window->height() <= available.height(),
                 qPrintable(sizeText(window->size()) + " on " + sizeText(available.size())));
        if (QGuiApplication::platformName() == QLatin1String("wayland")) return;  // no positions
        Model* model = korvane.model();
        for (const Step step : {Step::prereqs, Step::files, Step::options}) {
            model->setStep(step);
            NavBar* nav = window->content()->navBar();
            for (QPushButton* button : {static_cast<QPushButton*>(nav->backButton()),
                                        static_cast<QPushButton*>(nav->continueButton())}) {
                QTRY_VERIFY_WITH_TIMEOUT(button->isVisible(), kPatience);
                const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
                QVERIFY2(available.contains(onScreen),
                         qPrintable(QStringLiteral("%1 at %2,%3 %4 outside %5,%6 %7")
                                        .arg(button->text())
                                        .arg(onScreen.x())
                                        .arg(onScreen.y())
                                        .arg(sizeText(onScreen.size()))
                                        .arg(available.x())
                                        .arg(available.y())
                                        .arg(sizeText(available.size()))));
            }
        }
    }

    // A running build's stage line, progress and Cancel are in the window's visible part
    // without scrolling (the log gives way), in the window as it opened on this screen.
    void runningBuildControlsAreInView() {
        FakeDesktop desktop;
        Application korvane(&desktop);
        MainWindow* window = korvane.window();
        QVERIFY(QTest::qWaitForWindowExposed(window, kPatience));
        const QSize available = window->screen()->availableSize();
        QVERIFY2(window->height() <= available.height(),
                 qPrintable(sizeText(window->size()) + " on " + sizeText(available)));
        Model* model = korvane.model();
        model->setStep(Step::build);
        model->startBuild();
        QTRY_VERIFY_WITH_TIMEOUT(model->stageIndex() >= 7, kPatience);
        QPushButton* cancel = nullptr;
        for (QPushButton* b : window->content()->currentPage()->findChildren<QPushButton*>())
            if (b->text() == QLatin1String("Cancel")) cancel = b;
        QVERIFY(cancel);
        QTRY_VERIFY_WITH_TIMEOUT(cancel->isVisible(), kPatience);
        auto* bar = window->content()->currentPage()->findChild<QProgressBar*>();
        QVERIFY(bar);
        for (QWidget* w : {static_cast<QWidget*>(bar), static_cast<QWidget*>(cancel)}) {
            // Inside every area that clips it, up to the window: nothing to scroll to.
            const QRegion seen = w->visibleRegion();
            QVERIFY2(seen.boundingRect() == w->rect(),
                     qPrintable(QStringLiteral("%1: %2 of %3 in a window %4")
                                    .arg(w->metaObject()->className(),
                                         sizeText(seen.boundingRect().size()), sizeText(w->size()),
                                         sizeText(window->size()))));
            const QRect inWindow(w->mapTo(window, QPoint(0, 0)), w->size());
            QVERIFY(window->rect().contains(inWindow));
        }
        QVERIFY(QFile(m_go).open(QIODevice::WriteOnly));
        QTRY_COMPARE_WITH_TIMEOUT(model->state().kind, BuildState::Kind::finished, kPatience);
    }

    // A minimised window comes back when it is shown again (the notification's Show, the
    // tray, a second launch), also where the display server cannot be asked to restore it.
    void aMinimisedWindowComesBack() {
        FakeDesktop desktop;
        Application korvane(&desktop);
        MainWindow* window = korvane.window();
        QVERIFY(QTest::qWaitForWindowExposed(window, kPatience));
        window->showMinimized();
        // The window goes from the screen (drawn frames stop coming on Wayland).
        QVERIFY(QTest::qWaitFor(
            [&] {
                window->update();
                return !window->windowHandle()->isExposed();
            },
            kPatience));
        bringForward(window, QStringLiteral("a-token-from-the-notification"));
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible() && window->windowHandle()->isExposed(),
                                 kPatience);
        QVERIFY(!window->isMinimized());
        QVERIFY(qEnvironmentVariableIsEmpty("XDG_ACTIVATION_TOKEN"));
    }

    // The alerts and the open panel are dialogs of the window (transient for it, so the
    // desktop keeps them over it and places them on it), also on Wayland.
    void dialogsBelongToTheWindow_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("alert") << "alert";
        QTest::newRow("error alert") << "error";
        QTest::newRow("open panel") << "panel";
    }
    void dialogsBelongToTheWindow() {
        QFETCH(QString, kind);
        if (kind == "panel" && QGuiApplication::platformName() == QLatin1String("wayland"))
            QSKIP(
                "Qt 6.4's Wayland plugin crashes painting a focused line edit where the "
                "compositor has no seat (headless weston); checked on X11");
        Application korvane;  // the real desktop services
        MainWindow* window = korvane.window();
        QVERIFY(QTest::qWaitForWindowExposed(window, kPatience));
        Desktop* desktop = korvane.model()->desktop();
        bool looked = false;
        QTimer::singleShot(0, this, [&] {
            QWidget* dialog = nullptr;
            const bool shown = QTest::qWaitFor(
                [&] {
                    dialog = QApplication::activeModalWidget();
                    return dialog && dialog->windowHandle() && dialog->windowHandle()->isExposed();
                },
                kPatience);
            // Closed whatever is found, so that a failure does not leave it waiting.
            auto close = qScopeGuard([] {
                if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    d->reject();
            });
            if (!shown || !dialog) return;
            looked = true;
            QCOMPARE(dialog->windowHandle()->transientParent(), window->windowHandle());
            QCOMPARE(dialog->windowType(), Qt::Dialog);
        });
        if (kind == "alert")
            desktop->alert("Stop the build and quit?", "", {"Keep Building", "Stop and Quit"}, 0);
        else if (kind == "error")
            desktop->errorAlert("The app couldn't be moved.");
        else
            desktop->choosePath("Keys", false, m_home->path());
        QVERIFY(looked);
    }

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<QTemporaryDir> m_kit;
    std::unique_ptr<ScopedEnv> m_kitEnv;
    std::unique_ptr<ScopedEnv> m_goEnv;
    QString m_go;
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    int failures = 0;
    {
        TestScreenFit test;
        failures = QTest::qExec(&test, argc, argv);
    }
    // Qt 6.4's Wayland plugin can still run a frame callback for a window that is gone
    // while the application is torn down, and crash after every result is in: leave
    // before that teardown.
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        std::fflush(nullptr);
        std::_Exit(failures);
    }
    return failures;
}

#include "test_screen_fit.moc"
