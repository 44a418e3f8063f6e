// The whole wizard in the real window with the reference kit: from Welcome to Done, and a
// build cancelled in the middle and resumed to the end.
#include "core/model/model.h"
#include "core/model/paths.h"
#include "gui/window/content_view.h"
#include "support/test_support.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QtTest>

using namespace kvn;
using namespace kvn::test;

namespace {

// The visible button with this text, anywhere in the window.
QAbstractButton* button(QWidget* root, const QString& text, int index = 0) {
    int seen = 0;
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text() == text && seen++ == index) return b;
    return nullptr;
}

void click(QWidget* root, const QString& text, int index = 0) {
    QAbstractButton* b = nullptr;
    QTRY_VERIFY2_WITH_TIMEOUT((b = button(root, text, index)) && b->isEnabled(),
                              qPrintable("no enabled button " + text), 20000);
    QTest::mouseClick(b, Qt::LeftButton);
}

}  // namespace

// A private home, the kit beside the executable, and the real window on a model whose
// desktop records instead of showing anything.
struct Wizard {
    explicit Wizard(const QByteArray& stageSeconds)
        : kit("KVN_SETUP_KIT", std::nullopt),
          page("KVN_SETUP_PAGE", std::nullopt),
          stageTime("KVN_KIT_STAGE_SECONDS", stageSeconds),
          model(&desktop),
          view(&model) {
        view.resize(1000, 700);
        view.show();
    }
    TempHome home;
    ScopedEnv kit;
    ScopedEnv page;
    ScopedEnv stageTime;
    FakeDesktop desktop;
    Model model;
    ContentView view;
};

class TestEndToEnd : public QObject {
    Q_OBJECT

    // Walks Welcome, Prerequisites, Game files and Options as a user would.
    void walkToBuildPage(ContentView& view, Model& model, FakeDesktop& desktop, TempHome& home) {
        auto* ack = view.findChild<QCheckBox*>();
        QVERIFY(ack);
        QTest::mouseClick(ack, Qt::LeftButton, {}, QPoint(8, ack->height() / 2));
        QVERIFY(model.accepted());
        click(&view, "Continue");
        QCOMPARE(model.step(), Step::prereqs);
        // The kit's real check of this machine.
        QTRY_VERIFY_WITH_TIMEOUT(!model.checking() && !model.prereqs().isEmpty(), 20000);
        if (model.prereqsOK())
            click(&view, "Continue");
        else
            click(&view, "Skip (advanced)");  // a machine without some tool still walks on
        QCOMPARE(model.step(), Step::files);

        desktop.panelAnswers.push_back(home.file("dumps/Ember Lattice.nsp", QByteArray(4096, 'x')));
        desktop.panelAnswers.push_back(home.file("dumps/prod.keys", "key = 00\n"));
        click(&view, "Choose...", 0);
        click(&view, "Choose...", 1);
        QVERIFY2(model.filesOK(), qPrintable(model.fileError().value_or("")));
        click(&view, "Continue");
        QCOMPARE(model.step(), Step::options);
        QCOMPARE(model.out(), Paths::defaultOut());
        click(&view, "Continue");
        QCOMPARE(model.step(), Step::build);
    }

private slots:
    void init() { setCurrentBuildPID(0); }

    void wholeWizardBuildsTheApp() {
        Wizard w("0.01");
        Model& model = w.model;
        ContentView& view = w.view;
        FakeDesktop& desktop = w.desktop;
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        walkToBuildPage(view, model, desktop, w.home);
        click(&view, "Start build");
        QTRY_COMPARE_WITH_TIMEOUT(model.step(), Step::done, 60000);
        QCOMPARE(model.state(), BuildState::finished());
        QCOMPARE(model.stagesDone().size(), 13);
        QCOMPARE(model.log().last(), "Finished. Your app is at " + model.appPath());
        QVERIFY(QFileInfo(model.appPath() + "/Contents/Info.plist").isFile());
        QCOMPARE(currentBuildPID(), 0);

        // The Done page names the app and opens it.
        QTRY_VERIFY(button(&view, "Open Korvane"));
        click(&view, "Open Korvane");
        QCOMPARE(desktop.opened, QStringList{model.appPath()});
        QVERIFY(QFile(Paths::buildLog()).size() > 0);
    }

    void cancelInTheMiddleThenResumeToTheEnd() {
        Wizard w("0.4");
        Model& model = w.model;
        ContentView& view = w.view;
        FakeDesktop& desktop = w.desktop;
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        walkToBuildPage(view, model, desktop, w.home);
        click(&view, "Start build");
        QTRY_VERIFY_WITH_TIMEOUT(model.stagesDone().size() >= 3, 30000);
        click(&view, "Cancel");
        QCOMPARE(model.state(), BuildState::cancelling());
        QTRY_VERIFY_WITH_TIMEOUT(model.state().is(BuildState::Kind::failed), 30000);
        QCOMPARE(model.log().last(),
                 QString("Cancelled. Press Resume to continue; finished stages are skipped."));
        const int doneBefore = int(model.stagesDone().size());
        QVERIFY(doneBefore >= 3 && doneBefore < 13);
        QCOMPARE(model.step(), Step::build);

        // Resume: the tool skips what the first run finished, then builds the rest.
        qputenv("KVN_KIT_STAGE_SECONDS", "0.01");
        click(&view, "Resume");
        QTRY_COMPARE_WITH_TIMEOUT(model.step(), Step::done, 60000);
        const QStringList already =
            model.log().filter(QRegularExpression("^\\[\\d+/13\\] \\w+: already done"));
        QCOMPARE(already.size(), doneBefore);
        QVERIFY(QFileInfo(model.appPath() + "/Contents/Info.plist").isFile());
    }
};

QTEST_MAIN(TestEndToEnd)
#include "test_e2e.moc"
