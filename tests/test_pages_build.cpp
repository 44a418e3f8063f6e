#include "app/theme.h"
#include "model/paths.h"
#include "pages/build_page.h"
#include "pages/log_view.h"
#include "pages/page_parts.h"
#include "pages/page_title.h"
#include "pages/stage_chips.h"
#include "test_pages_support.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

using namespace kvn;
using namespace kvn::test;


namespace {

bool shown(const QWidget* w) { return w && !w->isHidden(); }

void showPage(QWidget& page) {
    page.resize(680, 560);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
}

// The view holds exactly the model's lines, in order, and shows the newest at its bottom.
void verifyLogMirrorsModel(const Model& model, LogView* view) {
    const QStringList& log = model.log();
    QAbstractItemModel* rows = view->model();
    QCOMPARE(rows->rowCount(), int(log.size()));
    for (int i = 0; i < log.size(); ++i)
        if (rows->index(i, 0).data().toString() != log.at(i))
            QFAIL(qPrintable(QStringLiteral("row %1 differs").arg(i)));
    if (log.isEmpty()) return;
    QCOMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
    const QRect last = view->visualRect(rows->index(int(log.size()) - 1, 0));
    QVERIFY(view->viewport()->rect().contains(last));
}

}  // namespace

class TestBuildPage : public QObject {
    Q_OBJECT

private slots:
    void statusAndControlsPerState_data() {
        QTest::addColumn<BuildState>("state");
        QTest::addColumn<QString>("stageName");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("control");
        QTest::newRow("idle") << BuildState::idle() << ""
                              << "Ready. Finished stages from an earlier run are skipped, so "
                                 "this also resumes a build."
                              << "start";
        QTest::newRow("running, no stage yet") << BuildState::running() << "" << "Starting..."
                                               << "cancel";
        QTest::newRow("running at a stage") << BuildState::running() << "import"
                                            << "Stage 5 of 13: import" << "cancel";
        QTest::newRow("cancelling") << BuildState::cancelling() << "import"
                                    << "Stopping after the current step..." << "cancelling";
        QTest::newRow("finished") << BuildState::finished() << "app" << "Finished." << "continue";
        QTest::newRow("failed") << BuildState::failed(1) << "lift"
                                << "Stopped (exit 1). Read the last lines below, fix the "
                                   "problem, then Resume."
                                << "resume";
        QTest::newRow("failed to launch") << BuildState::failed(-1) << ""
                                          << "Stopped (exit -1). Read the last lines below, fix "
                                             "the problem, then Resume."
                                          << "resume";
    }
    void statusAndControlsPerState() {
        QFETCH(BuildState, state);
        QFETCH(QString, stageName);
        QFETCH(QString, status);
        QFETCH(QString, control);
        PageFixture f;
        BuildPage page(&f.model);
        showPage(page);
        f.model.setStageIndex(5);
        f.model.setStageName(stageName);
        f.model.setState(state);
        QCOMPARE(page.heading()->title(), QStringLiteral("Build"));
        QCOMPARE(page.heading()->subtitle(), status);
        QCOMPARE(shown(page.startButton()), control == "start");
        QCOMPARE(shown(page.cancelButton()), control == "cancel");
        QCOMPARE(shown(page.cancellingIndicator()), control == "cancelling");
        QCOMPARE(shown(page.continueButton()), control == "continue");
        QCOMPARE(shown(page.resumeButton()), control == "resume");
        // While cancelling: a turning spinner beside "Cancelling...", and no button at all.
        auto* spinner = page.cancellingIndicator()->findChild<Spinner*>();
        QVERIFY(spinner);
        QCOMPARE(spinner->isAnimating(), control == "cancelling");
        QVERIFY(page.cancellingIndicator()->findChild<QLabel*>()->text() == "Cancelling...");
        for (QPushButton* b : page.findChildren<QPushButton*>())
            if (shown(b)) QVERIFY(b->isEnabled());

        // "Show log file" in every state, whether or not the file exists.
        QVERIFY(shown(page.showLogButton()));
        QTest::mouseClick(page.showLogButton(), Qt::LeftButton);
        QCOMPARE(f.desktop.revealed, QStringList{Paths::buildLog()});
    }

    // After a dry run nothing was built: the page says so and offers no way to the Done page.
    void dryRunFinished() {
        PageFixture f;
        f.model.setStep(Step::build);
        BuildPage page(&f.model);
        showPage(page);
        ModelTestAccess::markRunDry(f.model);
        f.model.setState(BuildState::finished());
        QCOMPARE(page.heading()->subtitle(), QString("Dry run finished: nothing was built."));
        QVERIFY(!shown(page.continueButton()));
        QVERIFY(!shown(page.startButton()));
        QVERIFY(shown(page.showLogButton()));
    }

    void continueGoesToDone() {
        PageFixture f;
        f.model.setStep(Step::build);
        f.model.setState(BuildState::finished());
        BuildPage page(&f.model);
        showPage(page);
        QTest::mouseClick(page.continueButton(), Qt::LeftButton);
        QCOMPARE(f.model.step(), Step::done);
    }

    void progressAndChips() {
        PageFixture f;
        BuildPage page(&f.model);
        StageChips* chips = page.chips();
        QCOMPARE(chips->names().size(), 13);
        QCOMPARE(page.progressBar()->maximum(), 13);
        for (int i = 0; i < 13; ++i) QCOMPARE(chips->look(i), StageChips::Look::other);
        QCOMPARE(page.progressBar()->value(), 0);

        f.model.setState(BuildState::running());
        f.model.setStagesDone({"preflight", "workspace", "upstream", "toolchain"});
        f.model.setStageName("import");
        QCOMPARE(page.progressBar()->value(), 4);
        QCOMPARE(chips->look(0), StageChips::Look::done);
        QCOMPARE(chips->look(3), StageChips::Look::done);
        QCOMPARE(chips->look(4), StageChips::Look::current);
        QCOMPARE(chips->look(5), StageChips::Look::other);

        // Only a running build lights the current stage; done stages stay done.
        f.model.setState(BuildState::cancelling());
        QCOMPARE(chips->look(4), StageChips::Look::other);
        QCOMPARE(chips->look(0), StageChips::Look::done);

        // A stage that is both done and current shows as done.
        f.model.setState(BuildState::running());
        f.model.setStagesDone({"preflight", "import"});
        QCOMPARE(chips->look(4), StageChips::Look::done);
    }

    void chipColumns_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("narrow") << 60 << 1;
        QTest::newRow("one column") << 153 << 1;
        QTest::newRow("two columns") << 154 << 2;
        QTest::newRow("page width") << 620 << 7;
        QTest::newRow("very wide") << 5000 << 13;
    }
    void chipColumns() {
        QFETCH(int, width);
        QFETCH(int, columns);
        PageFixture f;
        StageChips chips(&f.model);
        QCOMPARE(chips.columnsFor(width), columns);
        // Every chip fits its column and rows never overlap.
        chips.resize(width, chips.heightForWidth(width));
        for (int i = 0; i < 13; ++i) {
            const QRect r = chips.chipRect(i);
            QVERIFY(r.left() >= 0 && r.right() < std::max(width, r.width()));
            QVERIFY(r.bottom() < chips.height());
        }
    }

    void errorLinesAreOrange_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("orange");
        QTest::newRow("error colon") << "error: link failed" << true;
        QTest::newRow("bare prefix") << "errors=0" << true;
        QTest::newRow("capital") << "Error: link failed" << false;
        QTest::newRow("leading blank") << " error: link failed" << false;
        QTest::newRow("inside") << "an error: here" << false;
        QTest::newRow("empty") << "" << false;
    }
    void errorLinesAreOrange() {
        QFETCH(QString, line);
        QFETCH(bool, orange);
        PageFixture f;
        BuildPage page(&f.model);
        ModelTestAccess::append(f.model, line);
        page.logView()->lines()->flush();
        const QColor c = page.logView()->model()->index(0, 0).data(Qt::ForegroundRole).value<QColor>();
        QCOMPARE(c, orange ? Theme::orange() : Theme::white(0.85));
    }

    void logMirrorsTheModel_data() {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("flushEvery");  // 0: only once at the end
        QTest::newRow("3999") << 3999 << 0;
        QTest::newRow("4000") << 4000 << 0;
        QTest::newRow("4001, cut before the view saw them") << 4001 << 0;
        QTest::newRow("10000") << 10000 << 0;
        QTest::newRow("4001, flushed along the way") << 4001 << 250;
        QTest::newRow("10000, flushed along the way") << 10000 << 333;
    }
    void logMirrorsTheModel() {
        QFETCH(int, lines);
        QFETCH(int, flushEvery);
        PageFixture f;
        BuildPage page(&f.model);
        showPage(page);
        LogView* view = page.logView();
        for (int i = 0; i < lines; ++i) {
            ModelTestAccess::append(f.model, QStringLiteral("line %1").arg(i));
            if (flushEvery && i % flushEvery == 0) QCoreApplication::processEvents();
            if (flushEvery && i % flushEvery == 0) view->lines()->flush();
        }
        // The short timer brings the view up to date without being asked.
        QTRY_VERIFY(!view->lines()->hasPending());
        verifyLogMirrorsModel(f.model, view);
        QCOMPARE(view->model()->index(view->model()->rowCount() - 1, 0).data().toString(),
                 QStringLiteral("line %1").arg(lines - 1));
    }

    void aPageOpenedOnALongLogShowsItsEnd() {
        // Coming back to the Build page (or a window resize) during a long build still
        // shows the newest line at the bottom.
        PageFixture f;
        f.model.setState(BuildState::running());
        for (int i = 0; i < 600; ++i) ModelTestAccess::append(f.model, QStringLiteral("line %1").arg(i));
        BuildPage page(&f.model);
        showPage(page);
        verifyLogMirrorsModel(f.model, page.logView());
        page.resize(900, 800);
        QTest::qWait(0);
        verifyLogMirrorsModel(f.model, page.logView());

        // Scrolled away by the user: a resize leaves the view where the user put it, and the
        // next line brings it back to the end.
        QScrollBar* bar = page.logView()->verticalScrollBar();
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        QCOMPARE(bar->value(), 0);
        page.resize(700, 560);
        QTest::qWait(0);
        QCOMPARE(bar->value(), 0);
        ModelTestAccess::append(f.model, "newest");
        QTRY_VERIFY(!page.logView()->lines()->hasPending());
        verifyLogMirrorsModel(f.model, page.logView());
    }

    void logClearEmptiesTheView() {
        PageFixture f;
        BuildPage page(&f.model);
        showPage(page);
        for (int i = 0; i < 50; ++i) ModelTestAccess::append(f.model, QString::number(i));
        ModelTestAccess::clearLog(f.model);
        QCOMPARE(page.logView()->model()->rowCount(), 0);
        ModelTestAccess::append(f.model, "could not start the build: no interpreter");
        page.logView()->lines()->flush();
        verifyLogMirrorsModel(f.model, page.logView());
    }

    void logCopiesSelectedLines() {
        PageFixture f;
        BuildPage page(&f.model);
        showPage(page);
        for (const char* l : {"a", "b", "c", "d"}) ModelTestAccess::append(f.model, l);
        LogView* view = page.logView();
        view->lines()->flush();
        QItemSelection sel(view->model()->index(2, 0), view->model()->index(2, 0));
        sel.select(view->model()->index(1, 0), view->model()->index(1, 0));
        view->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
        view->setFocus();
        QTest::keySequence(view, QKeySequence::Copy);
        QCOMPARE(f.desktop.clipboard, QStringList{"b\nc"});
    }
};

QTEST_MAIN(TestBuildPage)
#include "test_pages_build.moc"
