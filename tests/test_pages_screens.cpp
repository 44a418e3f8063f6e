// Renders every page in its main states to PNG files for a visual check. Runs only when
// KVN_SCREENSHOT_DIR names a folder; otherwise it skips.
#include "app/theme.h"
#include "model/model.h"
#include "pages/build_page.h"
#include "pages/done_page.h"
#include "pages/files_page.h"
#include "pages/log_view.h"
#include "pages/options_page.h"
#include "pages/prereq_page.h"
#include "pages/welcome_page.h"
#include "support/test_support.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtTest>

#include <functional>

namespace kvn {
// Passes a line straight to the model's log, which lets build() fill the log view without running
// a real build.
class ModelTestAccess {
public:
    static void append(Model& m, const QString& line) { m.append(line); }
};
}  // namespace kvn

using namespace kvn;
using namespace kvn::test;

namespace {

// A stand-in for the window: the dark backdrop, an empty sidebar strip and the page panel.
class Frame : public QWidget {
public:
    // The layout makes the page a child of this frame, so the caller has to detach a page that
    // must outlive it, as shoot() does.
    explicit Frame(QWidget* page) {
        resize(900, 620);
        // The window gives its pages white text by default.
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, Qt::white);
        setPalette(pal);
        auto* layout = new QHBoxLayout(this);
        // The page gets what the margins leave: 900 - 228 - 50 = 622 wide and 620 - 50 - 88 = 482
        // high. That insets it 28 from the panel's left, top and right edges and leaves 66 below
        // it.
        layout->setContentsMargins(200 + 28, 28 + 22, 22 + 28, 28 + 60);
        layout->addWidget(page);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, QColor(40, 48, 70));
        g.setColorAt(1, QColor(14, 16, 24));
        p.fillRect(rect(), g);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath panel;
        // At 900 by 620 the panel is 678 by 576. It starts right of the 200 wide sidebar strip and
        // keeps a gap of 22 at the top, right and bottom.
        panel.addRoundedRect(QRectF(200, 22, width() - 222, height() - 44), 16, 16);
        p.fillPath(panel, Theme::panel());
    }
};

}  // namespace

// Each page slot declares its model before its page, so the page is destroyed first and never
// holds a pointer to a dead model.
class TestPageScreens : public QObject {
    Q_OBJECT

    QString m_dir;

    // Puts the page in a fresh frame, saves one image and takes the page out again, so a slot can
    // change the model and shoot the same page repeatedly. The optional callback runs while the
    // page is on screen, before the picture is taken.
    void shoot(QWidget* page, const QString& name, const std::function<void()>& before = {}) {
        Frame frame(page);
        // An earlier shoot() left the page hidden explicitly, and showing the frame alone would
        // not bring such a child back.
        page->show();
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        if (before) before();
        // Runs the event loop briefly so that pending layout and repaint events are handled before
        // the grab.
        QTest::qWait(80);
        QVERIFY(frame.grab().save(m_dir + "/" + name + ".png"));
        // The page lives on the caller's stack. If it were still a child here, the frame's
        // destructor would delete it.
        page->setParent(nullptr);
        page->hide();
    }

private slots:
    void initTestCase() {
        m_dir = qEnvironmentVariable("KVN_SCREENSHOT_DIR");
        // A skip in initTestCase skips the whole class, so the page slots never run with an empty
        // folder name.
        if (m_dir.isEmpty()) QSKIP("KVN_SCREENSHOT_DIR is not set");
        QDir().mkpath(m_dir);
    }

    void welcome() {
        TempHome home;
        FakeDesktop desktop;
        Model model(&desktop);
        WelcomePage page(&model);
        shoot(&page, "welcome-unticked");
        model.setAccepted(true);
        shoot(&page, "welcome-ticked");
    }

    void prereqs() {
        TempHome home;
        FakeDesktop desktop;
        Model model(&desktop);
        PrereqPage page(&model);
        // No results have been set yet, so this image shows a first check in progress.
        model.setChecking(true);
        shoot(&page, "prereqs-checking");
        model.setChecking(false);
        // The rows cover tools that are found, a required one that is missing with a fix command
        // and a text too long for one line, and a missing optional one.
        model.setPrereqs({
            {"clt", "C and C++ build tools", true, true, "/usr/bin/cc (gcc 13.2.0)", ""},
            {"brew", "Homebrew libraries", false, true,
             "Missing: sdl2, libzstd, lz4, ninja, cmake, pkg-config. Everything below needs them "
             "so install these first, then run the check again from the top of the list. The check "
             "looked in /opt/homebrew/lib and /usr/local/lib and found neither of them.",
             "brew install sdl2"},
            {"dotnet", ".NET 10 SDK", true, true, "10.0.100 at /usr/local/share/dotnet", ""},
            {"python", "Python 3.11+", false, false, "Optional: only needed for the helper scripts", ""},
        });
        shoot(&page, "prereqs-missing");
        QList<Prereq> all = model.prereqs();
        // Only the flag changes. The Homebrew row keeps its long "Missing" text and its fix
        // command in the next image.
        for (Prereq& p : all) p.ok = true;
        model.setPrereqs(all);
        shoot(&page, "prereqs-present");
    }

    void files() {
        TempHome home;
        FakeDesktop desktop;
        Model model(&desktop);
        FilesPage page(&model);
        shoot(&page, "files-fresh");
        // The long name with spaces and brackets shows how the page fits a path wider than its
        // field.
        const QString nsp = home.file("Games/Dumps/A very long folder name for dumps/"
                                      "Ember Lattice [0100ABCD12340000][v0].nsp", "x");
        model.setNsp(nsp);
        shoot(&page, "files-dump-only");
        model.setKeys(home.file("keys/prod.keys", "k"));
        model.setTitleKeys(home.file("keys/title.keys", "t"));
        model.setFonts(home.folder("fonts"));
        shoot(&page, "files-complete");
    }

    void options() {
        TempHome home;
        FakeDesktop desktop;
        Model model(&desktop);
        OptionsPage page(&model);
        model.setOut(home.path() + "/My Builds/korvane");
        shoot(&page, "options-spaces");
        const QString kit = home.folder("kitdir");
        // The variable is set before setOut(), so the output folder already lies inside the kit
        // when the page learns of it. It stays set until the slot ends.
        ScopedEnv env("KVN_SETUP_KIT", kit.toUtf8());
        model.setOut(kit + "/build");
        model.setRenderRes("5120x2880");
        shoot(&page, "options-kit-conflict");
    }

    void build() {
        TempHome home;
        FakeDesktop desktop;
        Model model(&desktop);
        BuildPage page(&model);
        shoot(&page, "build-idle");
        model.setState(BuildState::running());
        // Every 97th line from 5 on is an error: 5, 102, 199 and so on up to 587, seven in 600, so
        // that error lines appear among the ordinary ones.
        for (int i = 0; i < 600; ++i)
            ModelTestAccess::append(model, i % 97 == 5 ? QStringLiteral("error: line %1 failed").arg(i)
                                                       : QStringLiteral("  compiling unit %1 of 600 "
                                                                        "(lift/func_%2.c)").arg(i).arg(i * 7));
        model.setStagesDone({"preflight", "workspace", "upstream", "toolchain"});
        model.setStageIndex(5);
        model.setStageName("import");
        // The flush runs once the page is exposed, so the lines appended above are in the image.
        shoot(&page, "build-running", [&] { page.logView()->lines()->flush(); });
        model.setState(BuildState::cancelling());
        shoot(&page, "build-cancelling");
        model.setState(BuildState::failed(1));
        // This line arrives after the state change, so the next shot needs its own flush.
        ModelTestAccess::append(model, "error: the build tool stopped");
        shoot(&page, "build-failed", [&] { page.logView()->lines()->flush(); });
    }

    void done() {
        TempHome home;
        FakeDesktop desktop;
        Model model(&desktop);
        DonePage page(&model);
        shoot(&page, "done-before-move");
        // Only the path is recorded; the test moves no bundle.
        model.setMovedApp(QStringLiteral("/Applications/Korvane.app"));
        shoot(&page, "done-after-move");
    }
};

QTEST_MAIN(TestPageScreens)
#include "test_pages_screens.moc"
