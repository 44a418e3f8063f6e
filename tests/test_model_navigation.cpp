// The walk through the pages, in the model alone: which step offers Back and Continue in
// which build state, each step's gate and the reason a closed one gives, and where each
// press leads (and that a press through a closed gate leads nowhere).
#include "core/model/model.h"
#include "support/test_support.h"

#include <QSignalSpy>
#include <QtTest>

using namespace kvn;
using namespace kvn::test;

namespace {

// Rows in the table hold only the text after this prefix, and rules() joins the two. A row with an
// empty reason expects an empty string, not the bare prefix.
const QString kUnavailable = QStringLiteral("Continue is unavailable: ");

// Opens every gate, then closes the one `gate` names: "open" leaves them all open.
void stageGate(StagedModel& m, const TempHome& home, const QString& gate) {
    // Every setter below runs on each call, whatever `gate` names, so calling this again on the
    // same model replaces the earlier staging instead of adding to it. The walk over Welcome
    // relies on that when it stages "open" several times.
    m.setAccepted(gate != QLatin1String("not accepted"));
    QList<Prereq> prereqs{{"py", "Python", true, true, "", ""}};
    // "checking" also marks Python as missing, so two reasons compete. Its row expects "the check
    // is running.", which shows that a running check is reported before a missing requirement.
    if (gate == QLatin1String("required missing") || gate == QLatin1String("checking"))
        prereqs[0].ok = false;
    // The optional xz joins the missing Python in "required missing". That row's reason names
    // Python alone, so an absent optional item must stay out of the text.
    if (gate == QLatin1String("optional missing") || gate == QLatin1String("required missing"))
        prereqs.append({"xz", "xz", false, false, "", ""});
    // List order matters here: Python comes before Git, and the expected reason reads "Python and
    // Git are missing".
    if (gate == QLatin1String("two required missing")) {
        prereqs[0].ok = false;
        prereqs.append({"git", "Git", false, true, "", ""});
    }
    // An empty list with `checking` false still has to close the gate, with the same reason as a
    // check in flight.
    if (gate == QLatin1String("no list yet")) prereqs.clear();
    m.setPrereqs(prereqs);
    m.setChecking(gate == QLatin1String("checking"));
    m.setNsp(gate == QLatin1String("no dump") ? QString() : home.file("dump/game.nsp", "x"));
    m.setKeys(gate == QLatin1String("no keys") ? QString() : home.file("dump/prod.keys", "x"));
    // This folder is only named here, not created. The "options, complete" row still expects an
    // open gate, so a build folder that has yet to be made is acceptable.
    m.setOut(gate == QLatin1String("no build folder") ? QString() : home.path() + "/out");
}

}  // namespace

class TestModelNavigation : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row, so a row starts with a fresh home and model. The
    // order counts: the variable needs the path of the empty folder, and the model is built last
    // so that it already finds the variable pointing there.
    void init() {
        m_home = std::make_unique<TempHome>();
        m_emptyKit = std::make_unique<QTemporaryDir>();
        m_kit = std::make_unique<ScopedEnv>("KVN_SETUP_KIT", m_emptyKit->path().toUtf8());
        m_model = std::make_unique<StagedModel>(&m_desktop);
    }
    // Teardown mirrors init(), so the model goes while its home, kit folder and variable still
    // exist. Without these resets, the assignments in the next init() would build each new object
    // before destroying the one it replaces.
    void cleanup() {
        m_model.reset();
        m_kit.reset();
        m_emptyKit.reset();
        m_home.reset();
    }

    // Both `onTo` and `backTo` are counted from `step`, not one after the other. Where a press
    // must lead nowhere, the column repeats the step itself, as Welcome does for Back.
    void rules_data() {
        QTest::addColumn<Step>("step");
        QTest::addColumn<BuildState>("state");
        QTest::addColumn<QString>("gate");    // see stageGate
        QTest::addColumn<bool>("back");       // Back offered
        QTest::addColumn<bool>("shown");      // Continue offered
        QTest::addColumn<bool>("enabled");    // Continue may be pressed
        QTest::addColumn<QString>("reason");  // after "Continue is unavailable: "; "" none
        QTest::addColumn<Step>("onTo");       // the step after goOn
        QTest::addColumn<Step>("backTo");     // the step after goBack
        const auto idle = BuildState::idle();
        const auto running = BuildState::running();
        QTest::newRow("welcome, not accepted")
            << Step::welcome << idle << "not accepted" << false << true << false
            << "tick the box to confirm that you own the game." << Step::welcome << Step::welcome;
        QTest::newRow("welcome, accepted") << Step::welcome << idle << "open" << false << true
                                           << true << "" << Step::prereqs << Step::welcome;
        QTest::newRow("prereqs, required missing")
            << Step::prereqs << idle << "required missing" << true << true << false
            << "Python is missing: Install, or skip (advanced)." << Step::prereqs << Step::welcome;
        QTest::newRow("prereqs, two required missing")
            << Step::prereqs << idle << "two required missing" << true << true << false
            << "Python and Git are missing: Install, or skip (advanced)." << Step::prereqs
            << Step::welcome;
        QTest::newRow("prereqs, checking")
            << Step::prereqs << idle << "checking" << true << true << false
            << "the check is running." << Step::prereqs << Step::welcome;
        QTest::newRow("prereqs, no list yet")
            << Step::prereqs << idle << "no list yet" << true << true << false
            << "the check is running." << Step::prereqs << Step::welcome;
        // A missing optional item leaves the gate open: Continue is enabled, no reason is given,
        // and the press leads to Files.
        QTest::newRow("prereqs, only an optional one missing")
            << Step::prereqs << idle << "optional missing" << true << true << true << ""
            << Step::files << Step::welcome;
        QTest::newRow("files, no dump")
            << Step::files << idle << "no dump" << true << true << false
            << "Choose your Ember Lattice 1.0.0 NSP." << Step::files << Step::prereqs;
        QTest::newRow("files, no keys") << Step::files << idle << "no keys" << true << true << false
                                        << "Choose your keys file." << Step::files << Step::prereqs;
        QTest::newRow("files, complete") << Step::files << idle << "open" << true << true << true
                                         << "" << Step::options << Step::prereqs;
        QTest::newRow("options, no build folder")
            << Step::options << idle << "no build folder" << true << true << false
            << "Choose a build folder." << Step::options << Step::files;
        // To the Build page only: no build starts (the state stays idle).
        QTest::newRow("options, complete") << Step::options << idle << "open" << true << true
                                           << true << "" << Step::build << Step::files;
        // A build running elsewhere keeps Back off every page, not only the Build page.
        QTest::newRow("options, a run on") << Step::options << running << "open" << false << true
                                           << true << "" << Step::build << Step::options;
        // The gate is open here, yet Continue is neither shown nor enabled, and goOn() must stay
        // on Build. An open gate alone is not enough to move on.
        QTest::newRow("build, idle") << Step::build << idle << "open" << true << false << false
                                     << "" << Step::build << Step::options;
        QTest::newRow("build, running") << Step::build << running << "open" << false << false
                                        << false << "" << Step::build << Step::build;
        QTest::newRow("build, cancelling")
            << Step::build << BuildState::cancelling() << "open" << false << false << false << ""
            << Step::build << Step::build;
        // The two failure rows differ only in the code, 2 and -1, and expect the same navigation:
        // Back is offered again once the run has ended.
        QTest::newRow("build, failed") << Step::build << BuildState::failed(2) << "open" << true
                                       << false << false << "" << Step::build << Step::options;
        QTest::newRow("build, failed to start")
            << Step::build << BuildState::failed(-1) << "open" << true << false << false << ""
            << Step::build << Step::options;
        QTest::newRow("build, finished") << Step::build << BuildState::finished() << "open" << true
                                         << false << false << "" << Step::build << Step::options;
        // The same finished state offers Back on Build but not on Done, so the step decides here
        // as well as the state.
        QTest::newRow("done") << Step::done << BuildState::finished() << "open" << false << false
                              << false << "" << Step::done << Step::done;
        QTest::newRow("done, running again") << Step::done << running << "open" << false << false
                                             << false << "" << Step::done << Step::done;
        // A closed gate gives no reason on a step without Continue.
        QTest::newRow("build, files gone") << Step::build << idle << "no dump" << true << false
                                           << false << "" << Step::build << Step::options;
    }
    void rules() {
        QFETCH(Step, step);
        QFETCH(BuildState, state);
        QFETCH(QString, gate);
        QFETCH(bool, back);
        QFETCH(bool, shown);
        QFETCH(bool, enabled);
        QFETCH(QString, reason);
        QFETCH(Step, onTo);
        QFETCH(Step, backTo);
        stageGate(*m_model, *m_home, gate);
        m_model->setStep(step);
        m_model->setState(state);

        // The four answers are read before any press, because goOn() may change the step they
        // depend on.
        QCOMPARE(m_model->mayGoBack(), back);
        QCOMPARE(m_model->continueShown(), shown);
        QCOMPARE(m_model->mayContinue(), enabled);
        QCOMPARE(m_model->continueReason(), reason.isEmpty() ? QString() : kUnavailable + reason);

        // The press is made even when Continue is hidden or disabled. The model itself has to
        // refuse it, since no button stands in between here.
        m_model->goOn();
        QCOMPARE(m_model->step(), onTo);
        QVERIFY(m_model->state() == state);  // no press starts or ends a build

        // The step is put back because goOn() may have moved it. In "files, complete" it has
        // reached Options, where Back would lead to Files instead of the expected Prerequisites.
        m_model->setStep(step);
        m_model->goBack();
        QCOMPARE(m_model->step(), backTo);
    }

    // Every press of Continue on Welcome starts a check, also after coming back to it;
    // Continue on Prerequisites starts none.
    void welcomeStartsANewCheckAtEveryPress() {
        QSignalSpy checking(m_model.get(), &Model::checkingChanged);
        // The second pass begins with a list already in the model, so it shows that a known list
        // does not spare Welcome's press a new check.
        for (int press = 0; press < 2; ++press) {
            stageGate(*m_model, *m_home, QStringLiteral("open"));
            m_model->setStep(Step::welcome);
            m_model->goOn();
            QCOMPARE(m_model->step(), Step::prereqs);
            QVERIFY(m_model->checking());
            // The check started by the press really runs, so the event loop has to turn until it
            // ends, for at most 60000 ms.
            QTRY_VERIFY_WITH_TIMEOUT(!m_model->checking(), 60000);

            // Staged again so that the gate to Files is open whatever the check has just reported
            // about this machine.
            stageGate(*m_model, *m_home, QStringLiteral("open"));
            // Drops the signals of Welcome's press and of the staging, so the count of 0 below
            // covers only the press on Prerequisites.
            checking.clear();
            m_model->goOn();
            QCOMPARE(m_model->step(), Step::files);
            QVERIFY(!m_model->checking());
            QCOMPARE(checking.size(), 0);
            // Two presses lead from Files over Prerequisites to Welcome, where the next pass
            // begins.
            m_model->goBack();
            m_model->goBack();
            QCOMPARE(m_model->step(), Step::welcome);
        }
    }

private:
    // The model holds a pointer to this object. Members are destroyed in reverse order of
    // declaration, so standing first keeps it alive longer than the model.
    FakeDesktop m_desktop;
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<QTemporaryDir> m_emptyKit;
    std::unique_ptr<ScopedEnv> m_kit;
    std::unique_ptr<StagedModel> m_model;
};

// Only the model is exercised, so a core application without a window system is enough.
QTEST_GUILESS_MAIN(TestModelNavigation)
#include "test_model_navigation.moc"
