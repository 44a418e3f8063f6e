// The window's first frame: held until the images it shows (decoded on other cores) have
// arrived, so that it opens whole, and bounded, so that slow images never keep it from opening.
#include "core/platform/pool.h"
#include "gui/app/application.h"
#include "gui/app/first_frame_hold.h"
#include "gui/widgets/background.h"
#include "gui/window/content_view.h"
#include "gui/window/main_window.h"
#include "gui/window/sidebar.h"
#include "support/test_support.h"

#include <QtTest>

#include <chrono>
#include <future>

using namespace kvn;
using namespace kvn::test;
using namespace std::chrono_literals;

namespace {

// Notes the state of the watched window's children at the first paint of any of them.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* window, std::function<void()> atFirstPaint)
        : m_window(window), m_atFirstPaint(std::move(atFirstPaint)) {
        qApp->installEventFilter(this);
    }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    bool painted() const { return m_painted; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter sits on the application, so it sees each widget's events before the widget
        // does; window() picks out the watched window and its children, and the callback meets
        // their state just before anything is painted.
        if (!m_painted && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window) {
            // Set before the callback, so a paint set off inside it cannot call it again.
            m_painted = true;
            m_atFirstPaint();
        }
        // Letting the event through keeps the painting itself unchanged.
        return false;
    }

private:
    QWidget* m_window;
    std::function<void()> m_atFirstPaint;
    bool m_painted = false;
};

// Something the hold waits for.
class Arrival : public QObject {
    Q_OBJECT
public:
    void arrive() { emit arrived(); }
signals:
    void arrived();
};

}  // namespace

class TestFirstFrame : public QObject {
    Q_OBJECT

private slots:
    void init() { m_home = std::make_unique<TempHome>(); }
    void cleanup() { m_home.reset(); }

    void holdsUntilEverythingArrives_data() {
        QTest::addColumn<int>("awaited");
        QTest::addColumn<int>("arriving");
        // Ten minutes is far beyond the test's own waiting, so in those rows an opening is owed to
        // the arrivals; only the 20 ms row can open by the bound.
        QTest::addColumn<int>("boundMs");
        QTest::addColumn<bool>("opens");
        QTest::newRow("nothing to wait for") << 0 << 0 << 600000 << true;
        QTest::newRow("all arrive") << 2 << 2 << 600000 << true;
        QTest::newRow("one of two arrives") << 2 << 1 << 600000 << false;
        QTest::newRow("slow to come: the bound") << 2 << 0 << 20 << true;
    }
    void holdsUntilEverythingArrives() {
        QFETCH(int, awaited);
        QFETCH(int, arriving);
        QFETCH(int, boundMs);
        QFETCH(bool, opens);
        QWidget window;
        auto* child = new QWidget(&window);
        child->resize(50, 50);
        window.resize(200, 200);
        auto* hold = new FirstFrameHold(&window, std::chrono::milliseconds(boundMs));
        std::vector<std::unique_ptr<Arrival>> arrivals;
        for (int i = 0; i < awaited; ++i) {
            arrivals.push_back(std::make_unique<Arrival>());
            hold->await(true, arrivals.back().get(), &Arrival::arrived);
        }
        // Passing false must add nothing to wait for: the signal is not emitted in this test, so
        // if it counted, even the row awaiting nothing would stay closed.
        hold->await(false, &window, &QObject::objectNameChanged);  // there already
        bool paintedEarly = false;
        // Looks at the hold at the very moment of the first paint; a check afterwards could not
        // tell a paint that came too early.
        PaintWatch watch(&window, [&] { paintedEarly = !hold->released(); });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (int i = 0; i < arriving; ++i) arrivals[i]->arrive();
        if (opens) {
            QTRY_VERIFY(watch.painted());
            QVERIFY(window.updatesEnabled() && child->updatesEnabled());
        } else {
            // Runs whatever was posted, so a release queued by the one arrival would show before
            // the checks.
            deliverPosted();
            QVERIFY(!hold->released());
            QVERIFY(!window.updatesEnabled());
        }
        QVERIFY(!paintedEarly);
    }

    // The real window, its images held up on their way: the first frame comes once they are
    // there, and shows them.
    void windowOpensWithItsImages() {
        auto go = std::make_shared<std::promise<void>>();
        // Queued before the Application exists, so it is ahead of the images. The job's
        // shared_future keeps the state alive even if the test function has returned.
        Pool::queue([held = go->get_future().share()] {
            held.wait_for(std::chrono::seconds(60));  // bounded, should the test fail first
        });
        ScopedEnv kit("KVN_SETUP_KIT", KVN_SOURCE_DIR "/kit");
        FakeDesktop desktop;
        Application korvane(&desktop, nullptr, std::chrono::minutes(10));
        QWidget* window = korvane.window();
        const ContentView* content = korvane.window()->content();
        bool photo = false, icon = false;
        // Both are read at the first paint; read later, they would also be true for images that
        // came after the window.
        PaintWatch watch(window, [&] {
            photo = content->background()->hasPhoto();
            icon = content->sidebar()->hasIcon();
        });
        // Proves the photo is really held up; otherwise the test could pass with nothing to wait
        // for.
        QVERIFY(content->background()->waitingForPhoto());
        go->set_value();
        QTRY_VERIFY_WITH_TIMEOUT(watch.painted(), 60000);
        QVERIFY(photo);
        QVERIFY(icon);
    }

private:
    std::unique_ptr<TempHome> m_home;
};

QTEST_MAIN(TestFirstFrame)
#include "test_first_frame.moc"
