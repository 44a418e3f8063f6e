// The comforts of a long build as the app wires them: the model's run drives the desktop
// (through the recording fake), the Build and Options pages show the time, the stall, the
// free space and the problem report, and a notification's activation brings the window up.
#include "core/comforts/build_history.h"
#include "core/model/model.h"
#include "core/model/paths.h"
#include "core/runner/stages.h"
#include "gui/app/application.h"
#include "gui/pages/build_page.h"
#include "gui/pages/options_page.h"
#include "gui/window/main_window.h"
#include "recording_comforts.h"
#include "test_build_rig.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QtTest>

#include <atomic>

using namespace kvn;
using namespace kvn::test;

namespace {

// What the model points to; a base, so that it outlives the rig's model.
struct ComfortsParts {
    FakeDesktop desktop;
    RecordingComforts comforts;
};

// A rig whose model has a desktop (to say whether the window is active), the recording
// comforts and a clock the test moves.
struct ComfortsRig : ComfortsParts, BuildRig {
    qint64 clock = 0;

    explicit ComfortsRig(const QString& tool, FreeSpaceSource space = plenty()) : BuildRig(tool) {
        auto staged = std::make_unique<StagedModel>(&desktop);
        staged_ = staged.get();
        model = std::move(staged);
        model->setOut(home.path() + QStringLiteral("/out"));
        model->setDesktopComforts(&comforts);
        staged_->setFreeSpaceSourceForTesting(std::move(space));
        staged_->setClockForTesting([this] { return clock; });
        model->setStep(Step::build);
    }
    static FreeSpaceSource plenty() {
        return [](const QString&) { return std::optional<qint64>(500'000'000'000); };
    }
    void tick() { staged_->comfortsTick(); }
    void appendOutput(const QString& line) { staged_->appendOutput(line); }
    StagedModel* staged_ = nullptr;
};

FreeSpaceSource freeBytes(qint64 bytes) {
    return [bytes](const QString&) { return std::optional<qint64>(bytes); };
}

void writeHistory(qint64 msPerStage) {
    QDir().mkpath(Paths::support());
    BuildHistory history;
    BuildHistory::StageDurations run;
    for (const QString& name : stageNames()) run[name] = msPerStage;
    history.addRun(run);
    QVERIFY(history.save(BuildHistory::defaultPath()));
}

}  // namespace

class TestComfortsWire : public QObject {
    Q_OBJECT
private slots:
    // Awake and launcher progress for the length of the run; a notification at its end only
    // when the window is in the background, saying how the run ended.
    void runDrivesTheDesktop_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("notification");  // empty: none
        QTest::newRow("finished, window active") << "tool_stages.py" << false << true << "";
        QTest::newRow("finished, in the background")
            << "tool_stages.py" << false << false
            << "notify Korvane is built | Korvane.app is ready in your build folder.";
        QTest::newRow("failed, in the background")
            << "tool_exit.py" << false << false
            << "notify The build stopped | Exit status 3. The last lines on the Build page say "
               "why.";
        QTest::newRow("failed, window active") << "tool_exit.py" << false << true << "";
        QTest::newRow("cancelled, in the background")
            << "tool_wait.py" << true << false
            << "notify The build was cancelled | Resume from the Build page; finished stages "
               "are kept.";
    }
    void runDrivesTheDesktop() {
        QFETCH(QString, tool);
        QFETCH(bool, cancel);
        QFETCH(bool, active);
        QFETCH(QString, notification);
        ComfortsRig rig(tool);
        rig.desktop.active = active;
        rig.model->startBuild();
        const qint32 pid = currentBuildPID();
        QVERIFY(pid > 0);
        QCOMPARE(rig.comforts.calls.value(0),
                 QStringLiteral("keepAwake Building Korvane %1").arg(pid));
        QCOMPARE(rig.comforts.calls.value(1), "progress 0");
        if (cancel) {
            QVERIFY(rig.waitForLine(QStringLiteral("ready %1").arg(pid)));
            rig.model->cancel();
        }
        QVERIFY(rig.waitForEnd());

        QStringList calls = rig.comforts.calls;
        QStringList tail{"releaseAwake", "progress none"};
        if (!notification.isEmpty()) tail << notification;
        QCOMPARE(calls.mid(calls.size() - tail.size()), tail);
        // In between only progress, rising with the stages the markers closed.
        double last = 0;
        for (const QString& c : calls.mid(2, calls.size() - 2 - tail.size())) {
            QVERIFY2(c.startsWith("progress "), qPrintable(c));
            const double p = c.mid(9).toDouble();
            QVERIFY(p >= last && p <= 1.0);
            last = p;
        }
        if (tool == "tool_stages.py") QVERIFY(qAbs(last - 12.0 / 13.0) < 1e-5);
        // Nothing after the end: lingering output does not touch the desktop again.
        QTest::qWait(50);
        QCOMPARE(rig.comforts.calls.size(), calls.size());
    }

    // Per-stage times are kept beside the build log: a finished run's every stage, a failed
    // run's stages before the one it stopped in, a dry run's none.
    void runsAreRecorded_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QByteArray>("dry");
        QTest::addColumn<QStringList>("stages");
        const QStringList all(stageNames().cbegin(), stageNames().cend());
        QTest::newRow("finished") << "tool_stages.py" << QByteArray() << all;
        QTest::newRow("failed at the third")
            << "tool_exit.py" << QByteArray() << QStringList{"preflight", "workspace"};
        QTest::newRow("dry run") << "tool_stages.py" << QByteArray("1") << QStringList();
    }
    void runsAreRecorded() {
        QFETCH(QString, tool);
        QFETCH(QByteArray, dry);
        QFETCH(QStringList, stages);
        ScopedEnv dryRun("KVN_SETUP_DRY_RUN", dry.isEmpty() ? std::nullopt : std::optional(dry));
        ComfortsRig rig(tool);
        rig.model->startBuild();
        QVERIFY(rig.waitForEnd());
        const QString path = BuildHistory::defaultPath();
        QCOMPARE(path, rig.home.path() + "/Korvane/setup-build-history.json");
        if (stages.isEmpty()) {
            QTest::qWait(200);  // a save would have been queued at the end
            QVERIFY(BuildHistory::load(path).isEmpty());
            return;
        }
        QTRY_COMPARE(BuildHistory::load(path).runs().size(), 1);
        QStringList recorded = BuildHistory::load(path).runs().first().keys();
        recorded.sort();
        stages.sort();
        QCOMPARE(recorded, stages);
    }

    // While a run is on: "Elapsed M:SS", with "about N min left" once the history tells, on
    // the Build page under the status; gone at the end.
    void timeLineWhileRunning() {
        ComfortsRig rig("tool_wait.py");
        writeHistory(60'000);
        BuildPage page(rig.model.get());
        page.resize(680, 560);
        page.show();
        QVERIFY(page.timeLine()->isHidden());

        rig.model->startBuild();
        QCOMPARE(rig.model->buildTimeText(), "Elapsed 0:00");
        QVERIFY(!page.timeLine()->isHidden());
        QVERIFY(rig.waitForLine(QStringLiteral("ready %1").arg(currentBuildPID())));
        rig.clock = 30'000;
        // The history arrives from a pool thread; then the estimate: 12 stages of a minute and
        // the current one's remaining half.
        QTRY_COMPARE_WITH_TIMEOUT((rig.tick(), rig.model->buildTimeText()),
                                  QString("Elapsed 0:30, about 13 min left"), 5000);
        QCOMPARE(page.timeLine()->text(), "Elapsed 0:30, about 13 min left");
        rig.clock = 125'000;
        rig.tick();
        QCOMPARE(page.timeLine()->text(), "Elapsed 2:05, about 12 min left");

        rig.model->cancel();
        QVERIFY(rig.waitForEnd());
        QCOMPARE(rig.model->buildTimeText(), QString());
        QVERIFY(page.timeLine()->isHidden());
    }

    // No output for the set time: the page says so, quoting the last line as the panel shows
    // it, until output resumes.
    void stallNotice() {
        ScopedEnv stall("KVN_SETUP_STALL_SECONDS", QByteArray("120"));
        ComfortsRig rig("tool_wait.py");
        BuildPage page(rig.model.get());
        page.resize(680, 560);
        page.show();
        rig.model->startBuild();
        const QString ready = QStringLiteral("ready %1").arg(currentBuildPID());
        QVERIFY(rig.waitForLine(ready));
        rig.clock = 119'000;
        rig.tick();
        QCOMPARE(rig.model->stallText(), QString());
        QVERIFY(page.stallNotice()->isHidden());
        rig.clock = 185'000;
        rig.tick();
        QCOMPARE(rig.model->stallText(), "No output for 3 min. The last line was: " + ready);
        QVERIFY(!page.stallNotice()->isHidden());
        QCOMPARE(page.stallNotice()->text(), rig.model->stallText());

        rig.appendOutput("\x1b[1;31mstill linking\x1b[0m");
        QCOMPARE(rig.model->stallText(), QString());
        QVERIFY(page.stallNotice()->isHidden());
        rig.clock = 310'000;
        rig.tick();
        QCOMPARE(rig.model->stallText(),
                 QString("No output for 2 min. The last line was: still linking"));

        rig.model->cancel();
        QVERIFY(rig.waitForEnd());
        QCOMPARE(rig.model->stallText(), QString());
    }

    // The assistant's own lines are not the tool's output: they neither restart the stall
    // watch nor are quoted by it.
    void ownLinesAreNotOutput() {
        ScopedEnv stall("KVN_SETUP_STALL_SECONDS", QByteArray("120"));
        ComfortsRig rig("tool_wait.py");
        rig.model->startBuild();
        const QString ready = QStringLiteral("ready %1").arg(currentBuildPID());
        QVERIFY(rig.waitForLine(ready));
        rig.clock = 100'000;
        // Says "Cancelling..." at once; the tool's answer comes as a later event.
        rig.model->cancel();
        QVERIFY(rig.model->log().last().startsWith("Cancelling..."));
        rig.clock = 185'000;
        rig.tick();
        QCOMPARE(rig.model->stallText(), "No output for 3 min. The last line was: " + ready);
        QVERIFY(rig.waitForEnd());
    }

    // A process left behind by a failed run writes during the next one: its lines are shown,
    // but move neither that run's stage, nor its stall watch, nor its problem report.
    void strayLinesMoveNothing() {
        ScopedEnv stall("KVN_SETUP_STALL_SECONDS", QByteArray("120"));
        ScopedEnv delay("GRANDCHILD_DELAY", QByteArray("3"));
        ScopedEnv text("GRANDCHILD_TEXT",
                       QByteArray("[13/13] app: linking\nerror: late failure\n"));
        ScopedEnv code("TOOL_EXIT", QByteArray("1"));
        ComfortsRig rig("tool_grandchild.py");
        rig.model->buildRunner().setTiming({15000, 100});
        rig.model->startBuild();
        QVERIFY(rig.waitForEnd());
        QCOMPARE(rig.model->state(), BuildState::failed(1));

        rig.useTool("tool_wait.py");
        rig.model->startBuild();
        const QString ready = QStringLiteral("ready %1").arg(currentBuildPID());
        QVERIFY(rig.waitForLine(ready));
        rig.clock = 100'000;
        QVERIFY(rig.waitForLine("error: late failure"));
        QVERIFY(rig.logContains("[13/13] app: linking"));
        QCOMPARE(rig.model->stageName(), QString("toolchain"));
        QCOMPARE(rig.model->stageIndex(), 4);
        rig.clock = 185'000;
        rig.tick();
        QCOMPARE(rig.model->stallText(), "No output for 3 min. The last line was: " + ready);

        rig.model->cancel();
        QVERIFY(rig.waitForEnd());
        const QString report = rig.model->problemReportText();
        QVERIFY2(report.contains("Failing stage: toolchain (stage 4 of 13)"), qPrintable(report));
        QVERIFY2(report.contains("First error: (none)"), qPrintable(report));
        QVERIFY(!report.contains("late failure"));
        QVERIFY(!report.contains("[13/13]"));
    }

    // During a run, under 2 GB free on the build folder's disk: a warning on the Build page.
    void lowSpaceDuringARun_data() {
        QTest::addColumn<qint64>("free");
        QTest::addColumn<QString>("warning");
        QTest::newRow("1.4 GB") << qint64(1'400'000'000)
                                << "Only 1.4 GB left on this disk. The build stops if the disk "
                                   "fills up; free some space to keep it going.";
        QTest::newRow("3 GB") << qint64(3'000'000'000) << "";
    }
    void lowSpaceDuringARun() {
        QFETCH(qint64, free);
        QFETCH(QString, warning);
        ComfortsRig rig("tool_wait.py", freeBytes(free));
        BuildPage page(rig.model.get());
        page.resize(680, 560);
        page.show();
        rig.model->startBuild();
        QVERIFY(rig.waitForLine(QStringLiteral("ready %1").arg(currentBuildPID())));
        QTRY_COMPARE(rig.model->lowSpaceText(), warning);
        QTest::qWait(50);
        QCOMPARE(rig.model->lowSpaceText(), warning);
        QCOMPARE(page.lowSpaceNotice()->isHidden(), warning.isEmpty());
        rig.model->cancel();
        QVERIFY(rig.waitForEnd());
        QCOMPARE(rig.model->lowSpaceText(), QString());
        QVERIFY(page.lowSpaceNotice()->isHidden());
    }

    // The Options page warns under 25 GB free, beside the other folder messages, and the
    // check never holds the window: a disk that does not answer leaves the page working, and
    // its late answer for a folder no longer chosen is dropped.
    void freeSpaceOnOptions() {
        TempHome home;
        FakeDesktop desktop;
        QSemaphore slowDisk;
        QSemaphore asked;  // the slow disk was asked
        std::atomic<bool> slow = false;
        StagedModel model(&desktop);
        model.setFreeSpaceSourceForTesting([&](const QString& path) {
            if (slow && path.contains("network")) {
                asked.release();
                slowDisk.acquire();
            }
            return std::optional<qint64>(path.contains("small") ? 12'900'000'000 : 80'000'000'000);
        });
        OptionsPage page(&model);
        page.resize(680, 560);
        page.show();
        QTRY_VERIFY(model.outSpaceWarning().isEmpty());

        model.setOut(home.folder("small disk"));
        QTRY_COMPARE(model.outSpaceWarning(),
                     QString("Only 12 GB free on this disk; a build needs about 25 GB."));
        QVERIFY(!page.freeSpaceWarning()->isHidden());
        QCOMPARE(page.freeSpaceWarning()->text(), model.outSpaceWarning());
        QVERIFY(!page.spacesWarning()->isHidden());  // both warnings at once
        QVERIFY(!model.outError().has_value());      // a warning, never a block

        // Whatever happens below, the slow disk answers before the test's locals go.
        const auto answer = qScopeGuard([&] {
            slow = false;
            slowDisk.release();
            QTest::qWait(50);
        });
        slow = true;
        home.folder("network");
        model.setOut(home.path() + "/network/build");  // the nearest existing parent is asked
        // The event loop runs meanwhile: an earlier check may still have to hand over to this one.
        QTRY_VERIFY_WITH_TIMEOUT(asked.available() > 0, 10000);
        asked.acquire();
        model.setOut(home.folder("big"));
        QTest::qWait(100);  // the page is live meanwhile; the old warning stays
        QCOMPARE(model.outSpaceWarning(),
                 QString("Only 12 GB free on this disk; a build needs about 25 GB."));
        slowDisk.release();
        QTRY_COMPARE(model.outSpaceWarning(), QString());
        QVERIFY(page.freeSpaceWarning()->isHidden());
    }

    // After a failed run: "Copy problem report" puts the report on the clipboard. Not shown
    // before or during a run, nor after one that finished.
    void copyProblemReport() {
        ComfortsRig rig("tool_exit.py");
        rig.model->setNsp(rig.home.path() + "/games/My Game.nsp");
        BuildPage page(rig.model.get());
        page.resize(680, 560);
        page.show();
        QVERIFY(page.copyReportButton()->isHidden());
        rig.model->startBuild();
        QVERIFY(page.copyReportButton()->isHidden());
        QVERIFY(rig.waitForEnd());
        QVERIFY(!page.copyReportButton()->isHidden());
        QCOMPARE(page.copyReportButton()->text(), "Copy problem report");
        page.copyReportButton()->click();
        // Made off the main thread (it resolves paths), then put on the clipboard.
        QTRY_COMPARE_WITH_TIMEOUT(rig.desktop.clipboard.size(), 1, 10000);
        const QString report = rig.desktop.clipboard.first();
        for (const char* part :
             {"Failing stage: upstream (stage 3 of 13)", "Exit status: 3",
              "First error: error: the download failed", "Game file: My Game.nsp",
              "Build folder: ~/out", "Korvane Setup " KVN_VERSION, "[3/13] upstream: fetching"})
            QVERIFY2(report.contains(part), part);
        QVERIFY(!report.contains(rig.home.path()));

        ScopedEnv code("TOOL_EXIT", QByteArray("0"));
        rig.model->startBuild();
        QVERIFY(rig.waitForEnd());
        QCOMPARE(rig.model->state(), BuildState::finished());
        QVERIFY(page.copyReportButton()->isHidden());
    }

    // Activating the notification brings the window forward.
    void activationShowsTheWindow() {
        TempHome home;
        FakeDesktop desktop;
        RecordingComforts comforts;
        Application app(&desktop, &comforts);
        QVERIFY(QTest::qWaitForWindowExposed(app.window()));
        app.window()->hide();
        comforts.activate();
        QVERIFY(app.window()->isVisible());
    }
};

QTEST_MAIN(TestComfortsWire)
#include "test_comforts_wire.moc"
