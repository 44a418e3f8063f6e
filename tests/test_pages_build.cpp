#include "core/model/paths.h"
#include "gui/pages/build_page.h"
#include "gui/pages/log_view.h"
#include "gui/pages/page_title.h"
#include "gui/pages/stage_chips.h"
#include "gui/pages/term_palette.h"
#include "gui/widgets/spinner.h"
#include "gui/widgets/theme.h"
#include "test_build_rig.h"
#include "test_pages_support.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QThreadPool>
#include <QToolButton>
#include <QtTest>

using namespace kvn;
using namespace kvn::test;

namespace {

// Reads the widget's own hidden flag, so unlike isVisible() the answer does not depend on whether
// the parents are on screen. A null pointer counts as not shown.
bool shown(const QWidget* w) { return w && !w->isHidden(); }

// Waits until the window is exposed, because layout and scroll ranges are only meaningful once the
// page has its real size. QVERIFY returns from this helper alone, so after a failure here the
// calling test still runs on.
void showPage(QWidget& page) {
    page.resize(680, 560);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
}

// The view holds exactly the model's lines (plain ones, shown as they are), in order, and
// shows the newest at its bottom.
void verifyLogMirrorsModel(const Model& model, LogView* view) {
    // Flushes nothing itself: the caller must have brought the view up to date, or the row count
    // differs from the model's. The checks need a view that is at its end, so this does not suit
    // one the user has scrolled up.
    const QStringList& log = model.log();
    LogLines* rows = view->lines();
    QCOMPARE(rows->count(), int(log.size()));
    for (int i = 0; i < log.size(); ++i)
        if (rows->at(i).text != log.at(i))
            QFAIL(qPrintable(QStringLiteral("row %1 differs").arg(i)));
    // An empty log has no last line, and the index below would be -1.
    if (log.isEmpty()) return;
    QCOMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
    // The line's rectangle is in viewport coordinates. contains() asks for the whole line, so a
    // last line cut off at the bottom edge fails even when the scroll bar is at its maximum.
    const QRect last = view->lineRect(int(log.size()) - 1);
    QVERIFY(view->viewport()->rect().contains(last));
}

// A page on screen with the given lines appended and shown.
struct ShownPage {
    // The order of these members matters: the page is built on the fixture's model and the view
    // pointer is taken from the page. Destruction runs in reverse, so the page goes before the
    // model it points to.
    PageFixture f;
    BuildPage page{&f.model};
    LogView* view = page.logView();
    explicit ShownPage(const QStringList& lines = {}) {
        showPage(page);
        add(lines);
    }
    // Flushes after appending, so the new lines are rows as soon as this returns and the tests
    // need not wait for the timer.
    void add(const QStringList& lines) {
        for (const QString& l : lines) f.model.append(l);
        view->lines()->flush();
    }
};

QStringList numbered(int from, int count) {
    QStringList l;
    for (int i = from; i < from + count; ++i) l << QStringLiteral("line %1").arg(i);
    return l;
}

}  // namespace

class TestBuildPage : public QObject {
    Q_OBJECT

private slots:
    // Values are streamed in the order of the columns, and the QFETCH names must match the column
    // names. A string literal streamed into a row is stored as a QString, which is why the text
    // columns have that type.
    void statusAndControlsPerState_data() {
        QTest::addColumn<BuildState>("state");
        QTest::addColumn<QString>("stageName");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("control");
        QTest::newRow("idle") << BuildState::idle() << ""
                              << "Ready. Finished stages from an earlier run are skipped, so "
                                 "this also resumes a build."
                              << "start";
        QTest::newRow("running, no stage yet") << BuildState::running() << ""
                                               << "Starting..."
                                               << "cancel";
        // The number in the status is counted from 1, while the chips are indexed from 0: import
        // is stage 5 here and chip 4 in progressAndChips.
        QTest::newRow("running at a stage") << BuildState::running() << "import"
                                            << "Stage 5 of 13: import"
                                            << "cancel";
        QTest::newRow("cancelling") << BuildState::cancelling() << "import"
                                    << "Stopping after the current step..."
                                    << "cancelling";
        QTest::newRow("finished") << BuildState::finished() << "app"
                                  << "Finished."
                                  << "continue";
        QTest::newRow("failed") << BuildState::failed(1) << "lift"
                                << "Stopped (exit 1). Read the last lines below, fix the "
                                   "problem, then Resume."
                                << "resume";
        // The exit code is printed as it is, so a launch failure held as -1 reads "exit -1" and
        // offers Resume like other failures.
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
        // The index is 5 in every row, even the one without a stage name. That row must still read
        // "Starting...", so the empty name decides and not the index.
        f.model.setStageIndex(5);
        f.model.setStageName(stageName);
        // The page is already on screen when the state changes, so the checks below cover its
        // reaction to a change and not just what it reads when built.
        f.model.setState(state);
        QCOMPARE(page.heading()->title(), QStringLiteral("Build"));
        QCOMPARE(page.heading()->subtitle(), status);
        // Comparing all five controls with the one expected name also proves that the other four
        // are hidden.
        QCOMPARE(shown(page.startButton()), control == "start");
        QCOMPARE(shown(page.cancelButton()), control == "cancel");
        QCOMPARE(shown(page.cancellingIndicator()), control == "cancelling");
        QCOMPARE(shown(page.continueButton()), control == "continue");
        QCOMPARE(shown(page.resumeButton()), control == "resume");
        // While cancelling: a turning spinner beside "Cancelling...", and no button at all.
        auto* spinner = page.cancellingIndicator()->findChild<Spinner*>();
        QVERIFY(spinner);
        // The spinner exists in all states but may only turn while cancelling.
        QCOMPARE(spinner->isAnimating(), control == "cancelling");
        QVERIFY(page.cancellingIndicator()->findChild<QLabel*>()->text() == "Cancelling...");
        for (QPushButton* b : page.findChildren<QPushButton*>())
            if (shown(b)) QVERIFY(b->isEnabled());

        // "Show log file" in every state, whether or not the file exists.
        QVERIFY(shown(page.showLogButton()));
        QTest::mouseClick(page.showLogButton(), Qt::LeftButton);
        // The fixture's desktop records the path. Comparing the whole list also checks that one
        // click reveals the file once.
        QCOMPARE(f.desktop.revealed, QStringList{Paths::buildLog()});
    }

    // After a dry run nothing was built: the page says so and offers no way to the Done page.
    void dryRunFinished() {
        PageFixture f;
        f.model.setStep(Step::build);
        BuildPage page(&f.model);
        showPage(page);
        // The state is the same finished() that offers Continue in the table above; the dry mark
        // alone changes the subtitle and takes that button away.
        f.model.markRunDry();
        f.model.setState(BuildState::finished());
        QCOMPARE(page.heading()->subtitle(), QString("Dry run finished: nothing was built."));
        QVERIFY(!shown(page.continueButton()));
        QVERIFY(!shown(page.startButton()));
        QVERIFY(shown(page.showLogButton()));
    }

    // While the build is held elsewhere the page says who holds it under the status; a
    // previous run that is still stopping can be stopped from here. The notice goes with it.
    void aBuildHeldElsewhereIsShown_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("stoppable");
        QTest::newRow("another front end")
            << "A build is already running (started 14:02 by the command line, process 4711)."
            << false;
        QTest::newRow("a previous run stopping")
            << "The previous build is still stopping (stage 7 of 13: lift). It will be ready to "
               "resume when it has stopped."
            << true;
    }
    void aBuildHeldElsewhereIsShown() {
        QFETCH(QString, text);
        QFETCH(bool, stoppable);
        PageFixture f;
        BuildPage page(&f.model);
        showPage(page);
        // Uses isVisible() and not shown(), so the notice must really be on screen, with its
        // parents visible too.
        QVERIFY(!page.otherBuildNotice()->isVisible());
        f.model.setOtherBuild(text, stoppable);
        QVERIFY(page.otherBuildNotice()->isVisible());
        QCOMPARE(page.otherBuildNotice()->text(), text);
        QCOMPARE(page.stopOtherButton()->isVisible(), stoppable);
        // A build held elsewhere adds the notice but does not take away the Start button.
        QVERIFY(shown(page.startButton()));
        // Empty text is how the model says that no other build is held; the notice and its stop
        // button must both go.
        f.model.setOtherBuild(QString(), false);
        QVERIFY(!page.otherBuildNotice()->isVisible());
        QVERIFY(!page.stopOtherButton()->isVisible());
    }

    // Start with no build tool in the kit: the page says so where a held build is said, and
    // nothing of the tool's or the interpreter's ever reaches the log.
    void aKitWithoutAToolIsSaidOnStart() {
        BuildRig rig("tool_stages.py");
        QVERIFY(QFile::remove(rig.kitDir.path() + "/tools/kvn_setup_cmd.py"));
        rig.model->setStep(Step::build);
        BuildPage page(rig.model.get());
        showPage(page);
        QTest::mouseClick(page.startButton(), Qt::LeftButton);
        QVERIFY(page.otherBuildNotice()->isVisible());
        QVERIFY(page.otherBuildNotice()->text().startsWith(
            "The build cannot start: no build tool at " + rig.kitDir.path() +
            "/tools/kvn_setup_cmd.py."));
        QVERIFY(!page.stopOtherButton()->isVisible());
        QVERIFY(shown(page.startButton()));
        QVERIFY(rig.model->log().isEmpty());
        QCOMPARE(rig.model->state(), BuildState::idle());
        // The look for a build held elsewhere, queued when the model was made, finds none
        // and answers after the press: the refusal stays until the next start.
        const QString said = page.otherBuildNotice()->text();
        QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
        QVERIFY(deliverPosted());
        QVERIFY(page.otherBuildNotice()->isVisible());
        QCOMPARE(page.otherBuildNotice()->text(), said);
    }

    void continueGoesToDone() {
        PageFixture f;
        f.model.setStep(Step::build);
        // Here the state is set before the page is built, so the page has to pick up an already
        // finished build from the model, without a change to react to.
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
        // The bar counts finished stages, not the current one: these four give 4 while import, the
        // fifth, is running. They are chips 0 to 3 and import is chip 4.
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
        // This list replaces the earlier one, and the stage name is still import from above, so
        // chip 4 is now both done and current.
        f.model.setStagesDone({"preflight", "import"});
        QCOMPARE(chips->look(4), StageChips::Look::done);
    }

    void chipColumns_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("narrow") << 60 << 1;
        // 153 and 154 sit on either side of the width at which a second column first fits. At the
        // top end the columns stop at 13, one for each chip, however wide the page is.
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
            // right() is inclusive, so a chip that fills the width exactly still passes. The max()
            // covers widths narrower than one chip, as in the 60 pixel row: the chip may then
            // stick out, but only if it starts at 0.
            QVERIFY(r.left() >= 0 && r.right() < std::max(width, r.width()));
            QVERIFY(r.bottom() < chips.height());
        }
    }

    void errorLinesAreOrange_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("orange");
        QTest::newRow("error colon") << "error: link failed" << true;
        // The match is a case-sensitive "error" at the very first character with no colon needed,
        // so "errors=0" is orange while "Error:" and " error:" are not.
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
        f.model.append(line);
        page.logView()->lines()->flush();
        // Reading row 0 in the empty case relies on an empty line still becoming a row of its own.
        const QColor c = LogLines::lineColor(page.logView()->lines()->at(0));
        QCOMPARE(c, orange ? Theme::orange() : Theme::white(0.85));
    }

    // The colours a tool asks for: the 16 lightened for the dark panel, the cube in red,
    // green, blue order, the gray ramp, direct colours as given, else the line's own.
    void toolColoursAsDrawn_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<uint>("value");
        QTest::addColumn<QColor>("drawn");
        const auto indexed = int(TermColor::Kind::indexed);
        QTest::newRow("red, lightened") << indexed << 1u << QColor(0xff6b6b);
        QTest::newRow("bright white") << indexed << 15u << QColor(0xffffff);
        QTest::newRow("cube's first") << indexed << 16u << QColor(0, 0, 0);
        QTest::newRow("cube 1,2,3") << indexed << uint(16 + 36 + 12 + 3) << QColor(95, 135, 175);
        QTest::newRow("cube's last") << indexed << 231u << QColor(255, 255, 255);
        QTest::newRow("first gray") << indexed << 232u << QColor(8, 8, 8);
        QTest::newRow("last gray") << indexed << 255u << QColor(238, 238, 238);
        QTest::newRow("direct") << int(TermColor::Kind::rgb) << 0x123456u << QColor(0x123456);
        QTest::newRow("none") << int(TermColor::Kind::none) << 3u << Theme::orange();
    }
    void toolColoursAsDrawn() {
        QFETCH(int, kind);
        QFETCH(uint, value);
        QFETCH(QColor, drawn);
        QCOMPARE(termColor(TermColor{TermColor::Kind(kind), value}, Theme::orange()), drawn);
    }

    void logMirrorsTheModel_data() {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("flushEvery");  // 0: only once at the end
        QTest::newRow("3999") << 3999 << 0;
        QTest::newRow("4000") << 4000 << 0;
        QTest::newRow("4001, cut before the view saw them") << 4001 << 0;
        QTest::newRow("10000") << 10000 << 0;
        QTest::newRow("4001, flushed along the way") << 4001 << 250;
        // With 333 the cut at i = 4000 falls between the flushes at 3996 and 4329, so rows the
        // view already holds and lines still pending meet in one update.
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
            f.model.append(QStringLiteral("line %1").arg(i));
            // The test for zero comes first because i % 0 would be undefined. With flushEvery at 0
            // the event loop does not run inside this loop, so no timer can fire before the end.
            if (flushEvery && i % flushEvery == 0) QCoreApplication::processEvents();
            if (flushEvery && i % flushEvery == 0) view->lines()->flush();
        }
        // The short timer brings the view up to date without being asked.
        QTRY_VERIFY(!view->lines()->hasPending());
        verifyLogMirrorsModel(f.model, view);
        QCOMPARE(view->lines()->at(view->lines()->count() - 1).text,
                 QStringLiteral("line %1").arg(lines - 1));
    }

    // The line being written shows as the last row before its line feed, rewritten in place
    // as a terminal shows carriage-return progress, and gives way to the finished line.
    void theLineBeingWrittenShowsAsItComes() {
        ShownPage p(numbered(0, 3));
        p.f.model.appendPartial("\rReceiving objects: 10%\rReceiving objects: 50%");
        QTRY_VERIFY(!p.view->lines()->hasPending());
        QCOMPARE(p.view->lines()->count(), 4);
        QCOMPARE(p.view->lines()->at(3).text, QString("Receiving objects: 50%"));
        QVERIFY(p.view->viewport()->rect().contains(p.view->lineRect(3)));
        p.f.model.appendOutput("\rReceiving objects: 10%\rReceiving objects: 100%, done.");
        p.f.model.appendPartial(QString());
        QTRY_VERIFY(!p.view->lines()->hasPending());
        QCOMPARE(p.view->lines()->count(), 4);
        QCOMPARE(p.view->lines()->at(3).text, QString("Receiving objects: 100%, done."));
    }

    // A backlog larger than the view takes in one go (a flood's batch) reaches it whole on
    // its own, the line being written still last, after the finished ones.
    void aLargeBatchAndTheLineBeingWrittenReachTheView() {
        ShownPage p;
        p.f.model.appendOutputLines(numbered(0, 2500));
        p.f.model.appendPartial("\rReceiving objects: 50%");
        QTRY_VERIFY(!p.view->lines()->hasPending());
        QCOMPARE(p.view->lines()->count(), 2501);
        QCOMPARE(p.view->lines()->at(2499).text, QString("line 2499"));
        QCOMPARE(p.view->lines()->at(2500).text, QString("Receiving objects: 50%"));
        QVERIFY(p.view->viewport()->rect().contains(p.view->lineRect(2500)));
    }

    void aPageOpenedOnALongLogShowsItsEnd() {
        // Coming back to the Build page (or a window resize) during a long build still
        // shows the newest line at the bottom.
        PageFixture f;
        f.model.setState(BuildState::running());
        for (int i = 0; i < 600; ++i) f.model.append(QStringLiteral("line %1").arg(i));
        BuildPage page(&f.model);
        showPage(page);
        // No flush comes first: a page built on an existing log must already hold all 600 lines
        // and stand at the end.
        verifyLogMirrorsModel(f.model, page.logView());
        page.resize(900, 800);
        // Gives the event loop one turn, so work posted by the resize is done before the view is
        // read.
        QTest::qWait(0);
        verifyLogMirrorsModel(f.model, page.logView());

        // Scrolled away by the user: a resize and new lines leave the view where the user put
        // it; "Jump to latest" brings it back to the end.
        QScrollBar* bar = page.logView()->verticalScrollBar();
        // triggerAction() acts like a user's scroll and emits actionTriggered, which a plain
        // setValue() does not.
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        QTest::qWait(0);
        QCOMPARE(bar->value(), 0);
        page.resize(700, 560);
        QTest::qWait(0);
        QCOMPARE(bar->value(), 0);
        f.model.append("newest");
        QTRY_VERIFY(!page.logView()->lines()->hasPending());
        QCOMPARE(bar->value(), 0);
        QVERIFY(shown(page.logView()->jumpButton()));
        QTest::mouseClick(page.logView()->jumpButton(), Qt::LeftButton);
        verifyLogMirrorsModel(f.model, page.logView());
    }

    void logClearEmptiesTheView() {
        PageFixture f;
        BuildPage page(&f.model);
        showPage(page);
        for (int i = 0; i < 50; ++i) f.model.append(QString::number(i));
        // The 50 lines have not been flushed, so they may still be pending. Clearing must drop
        // those too, or they would turn up again beside the new line after the flush below.
        f.model.clearLog();
        QCOMPARE(page.logView()->lines()->count(), 0);
        f.model.append("could not start the build: no interpreter");
        page.logView()->lines()->flush();
        verifyLogMirrorsModel(f.model, page.logView());
    }

    void logCopiesSelectedLines() {
        ShownPage p({"a", "b", "c", "d"});
        // Positions are a line and an offset, and the end is exclusive: from the start of "b" to
        // offset 1 in "c" copies "b\nc".
        p.view->setSelection({1, 0}, {2, 1});
        p.view->setFocus();
        QTest::keySequence(p.view, QKeySequence::Copy);
        QCOMPARE(p.f.desktop.clipboard, QStringList{"b\nc"});
    }

    // What a terminal would show: colours interpreted, escapes and CR states gone; the
    // accessibility tree reads the same text.
    void showsLinesAsATerminalWould() {
        ShownPage p({"\x1b[01m\x1b[Kf.c:3:5:\x1b[m\x1b[K \x1b[01;31m\x1b[Kerror: \x1b[m\x1b[Kbad",
                     "0%\r50%\r100% done", "crlf\r",
                     "\x1b]0;title\x07"
                     "plain"});
        // A carriage return starts the line over, so only the last of the three percentages stays.
        // A trailing one erases nothing, so "crlf" is kept.
        const QStringList shownText{"f.c:3:5: error: bad", "100% done", "crlf", "plain"};
        for (int i = 0; i < shownText.size(); ++i)
            QCOMPARE(p.view->lines()->at(i).text, shownText[i]);
        // The error mark is set although the shown text starts with "f.c:3:5:", whereas the plain
        // line "an error: here" in the table above stays white.
        QCOMPARE(p.view->lines()->at(0).mark, LineMark::error);
        QCOMPARE(LogLines::lineColor(p.view->lines()->at(0)), Theme::orange());
        QVERIFY(!p.view->lines()->at(0).runs.isEmpty());

        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(p.view);
        QVERIFY(iface && iface->textInterface());
        QAccessibleTextInterface* text = iface->textInterface();
        QCOMPARE(text->text(0, text->characterCount()), shownText.join('\n'));
        // Read through the text interface, a part at a time: never the whole log at once.
        QVERIFY(iface->text(QAccessible::Value).isEmpty());
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Build log"));

        // Copying gives the shown text too.
        p.view->selectAll();
        p.view->copySelection();
        QCOMPARE(p.f.desktop.clipboard.last(), shownText.join('\n'));
    }

    void longLinesWrapAndHugeOnesKeepTheirText() {
        const QString longLine = "cc -c " + QString(600, 'x') + " -o out.o";
        QString huge;
        // The letters repeat every 26 characters, so text taken from a slightly wrong offset would
        // not compare equal.
        for (int i = 0; i < 30000; ++i) huge += QChar(u'a' + i % 26);
        ShownPage p({"short", longLine, huge, "after"});
        LogView* v = p.view;
        // Wrapped: the long line takes several rows and is drawn in full.
        QVERIFY(v->lineRect(1).height() >= 3 * v->lineRect(0).height());
        QCOMPARE(v->drawnText(1), longLine);
        // Huge: its start, a marked gap, its end; the rows stay few.
        const QString drawn = v->drawnText(2);
        QVERIFY(drawn.size() < LogView::kHugeLine);
        QVERIFY(drawn.startsWith(huge.left(LogView::kHugeHead)));
        QVERIFY(drawn.endsWith(huge.right(LogView::kHugeTail)));
        // 24,000 of the 30,000 characters are left out, which leaves 6,000 for the head and tail
        // together.
        QVERIFY(drawn.contains(QStringLiteral("24,000 more characters")));
        // Selecting across the gap copies every character of the line.
        v->setSelection({2, 10}, {3, 2});
        // The selection works on the full text and not on what is drawn: 29,990 characters from
        // offset 10 on, a line break, and the first two letters of "after".
        QCOMPARE(v->selectedText(), huge.mid(10) + "\naf");
        v->copyAllAction()->trigger();
        QCOMPARE(p.f.desktop.clipboard.last(),
                 QStringList({"short", longLine, huge, "after"}).join('\n'));
    }

    void followsOnlyAtTheBottom() {
        ShownPage p(numbered(0, 200));
        LogView* v = p.view;
        QScrollBar* bar = v->verticalScrollBar();
        QVERIFY(v->isFollowing());
        QVERIFY(!shown(v->jumpButton()));
        p.add(numbered(200, 10));
        verifyLogMirrorsModel(p.f.model, v);

        // The user scrolls up: new lines leave the same lines in view.
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        QTest::qWait(0);
        QVERIFY(!v->isFollowing());
        QVERIFY(shown(v->jumpButton()));
        // The text is remembered as well as the index, because an index alone no longer names the
        // same line once old rows are cut.
        const int top = v->firstVisibleLine();
        const QString topText = v->lines()->at(top).text;
        p.add(numbered(210, 50));
        QCOMPARE(v->lines()->at(v->firstVisibleLine()).text, topText);
        // The line must also sit exactly at the viewport's top edge, so new lines may not shift
        // the view by even part of a row.
        QCOMPARE(v->lineRect(v->firstVisibleLine()).top(), 0);

        // The cap drops old lines: the same line stays at the top.
        p.add(numbered(260, 4000 - 260 + 1));  // the 4001st line cuts back to 3000
        QCOMPARE(p.f.model.log().size(), 3000);
        QCOMPARE(p.view->lines()->count(), 3000);
        // The top line was among those cut: the view shows the oldest line left.
        QCOMPARE(v->firstVisibleLine(), 0);
        QVERIFY(!v->isFollowing());
        // Scrolled up into lines the next cut keeps.
        bar->setValue(bar->maximum() - 400);
        const QString kept = v->lines()->at(v->firstVisibleLine()).text;
        p.add(numbered(5000, 1001));  // 3000 -> 4000 -> cut to 3000 again
        QCOMPARE(v->lines()->at(v->firstVisibleLine()).text, kept);

        // "Jump to latest" follows again, and a new run follows from the start.
        QTest::mouseClick(v->jumpButton(), Qt::LeftButton);
        QVERIFY(v->isFollowing());
        QVERIFY(!shown(v->jumpButton()));
        verifyLogMirrorsModel(p.f.model, v);
        // Scrolls away first, so that following again after clearLog() is shown to come from the
        // clear and not from the state before it.
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        QTest::qWait(0);
        QVERIFY(!v->isFollowing());
        p.f.model.clearLog();
        p.add(numbered(0, 300));
        QVERIFY(v->isFollowing());
        verifyLogMirrorsModel(p.f.model, v);

        // Scrolling back to the bottom by hand follows again too.
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        QTest::qWait(0);
        QVERIFY(!v->isFollowing());
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        QTest::qWait(0);
        QVERIFY(v->isFollowing());
    }

    void selectsAcrossLinesWithMouseAndKeyboard() {
        ShownPage p({"alpha", "\x1b[32mbravo\x1b[0m", "charlie"});
        LogView* v = p.view;
        QWidget* vp = v->viewport();
        // Offsets count shown characters, not the escapes around "bravo". Pressing at offset 2 of
        // "alpha" and releasing at offset 3 of "charlie" gives "pha", the whole middle line, and
        // "cha".
        QTest::mousePress(vp, Qt::LeftButton, {}, v->pointOf({0, 2}));
        QTest::mouseMove(vp, v->pointOf({1, 3}));
        QTest::mouseMove(vp, v->pointOf({2, 3}));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, v->pointOf({2, 3}));
        QCOMPARE(v->selectedText(), QStringLiteral("pha\nbravo\ncha"));
        QTest::keySequence(v, QKeySequence::Copy);
        QCOMPARE(p.f.desktop.clipboard.last(), QStringLiteral("pha\nbravo\ncha"));

        // Keyboard: from a click, Shift+arrows extend; plain arrows collapse.
        QTest::mouseClick(vp, Qt::LeftButton, {}, v->pointOf({1, 0}));
        QCOMPARE(v->selectedText(), QString());
        for (int i = 0; i < 3; ++i) QTest::keyClick(v, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(v->selectedText(), QStringLiteral("bra"));
        // The anchor stays at the start of "bravo" while the cursor keeps its column: down from
        // offset 3 lands after "cha".
        QTest::keyClick(v, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(v->selectedText(), QStringLiteral("bravo\ncha"));
        QTest::keyClick(v, Qt::Key_Up, Qt::ShiftModifier);
        QTest::keyClick(v, Qt::Key_Up, Qt::ShiftModifier);
        // Two steps up put the cursor at offset 3 of "alpha", now before the anchor. The selection
        // is read in text order, so it is "ha" and the line break.
        QCOMPARE(v->selectedText(), QStringLiteral("ha\n"));
        QTest::keyClick(v, Qt::Key_Left);
        QCOMPARE(v->selectedText(), QString());
        QTest::keySequence(v, QKeySequence::SelectAll);
        QCOMPARE(v->selectedText(), QStringLiteral("alpha\nbravo\ncharlie"));

        // The context menu's other actions.
        v->showLogAction()->trigger();
        QCOMPARE(p.f.desktop.revealed, QStringList{Paths::buildLog()});
    }

    void findsWithTheFindBar() {
        QStringList lines = numbered(0, 300);
        lines[5] = "first Needle here";
        lines[150] = "\x1b[31mneedle\x1b[0m and needle";
        ShownPage p(lines);
        LogView* v = p.view;
        QApplication::setActiveWindow(&p.page);
        // Keyboard focus needs an active window; without this wait the hasFocus() checks could
        // fail for reasons outside the page.
        QVERIFY(QTest::qWaitForWindowActive(&p.page));
        v->setFocus();
        QTest::keySequence(&p.page, QKeySequence::Find);
        LogFindBar* bar = v->findBar();
        QVERIFY(shown(bar));
        QTRY_VERIFY(bar->field()->hasFocus());
        QTest::keyClicks(bar->field(), "needle");
        QCOMPARE(v->matchCount(), 3);
        QCOMPARE(bar->countLabel()->text(), QStringLiteral("1 of 3"));
        // The first match is selected and scrolled into view (the view no longer follows).
        QCOMPARE(v->selectedText(), QStringLiteral("Needle"));
        QVERIFY(v->viewport()->rect().intersects(v->lineRect(5)));
        QVERIFY(!v->isFollowing());
        QTest::keyClick(bar->field(), Qt::Key_Return);
        QCOMPARE(bar->countLabel()->text(), QStringLiteral("2 of 3"));
        QCOMPARE(v->selectionStart().line, 150);
        QCOMPARE(v->selectionStart().offset, 0);
        QTest::keyClick(bar->field(), Qt::Key_Return);
        QCOMPARE(v->selectionStart().offset, 11);
        // Return on the last match wraps round to the first, and Shift+Return on the first wraps
        // back to the last.
        QTest::keyClick(bar->field(), Qt::Key_Return);
        QCOMPARE(bar->countLabel()->text(), QStringLiteral("1 of 3"));
        QTest::keyClick(bar->field(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(bar->countLabel()->text(), QStringLiteral("3 of 3"));
        // setText() emits textChanged but not textEdited, so a search tied to textEdited alone
        // would miss this change.
        bar->field()->setText("absent");
        QCOMPARE(bar->countLabel()->text(), QStringLiteral("No matches"));
        QTest::keyClick(bar->field(), Qt::Key_Escape);
        QVERIFY(!shown(bar));
        QVERIFY(v->hasFocus());
    }

    void keyboardFocusShowsARing() {
        ShownPage p({"a", "b"});
        QApplication::setActiveWindow(&p.page);
        QVERIFY(QTest::qWaitForWindowActive(&p.page));
        // Reached with Tab from another control.
        p.page.showLogButton()->setFocus(Qt::OtherFocusReason);
        // The limit of ten keeps a broken tab order from looping forever; the check after the loop
        // then fails instead.
        for (int i = 0; i < 10 && !p.view->hasFocus(); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(p.view->hasFocus());
        QVERIFY(p.view->showsFocusRing());
        QTest::mouseClick(p.view->viewport(), Qt::LeftButton, {}, p.view->pointOf({0, 0}));
        QVERIFY(!p.view->showsFocusRing());
        // Focus has to be dropped first: setFocus() on a widget that already has it sends no new
        // focus event, so the Backtab reason would not reach the view.
        p.view->clearFocus();
        p.view->setFocus(Qt::BacktabFocusReason);
        QVERIFY(p.view->showsFocusRing());
    }
};

// Supplies main() with a QApplication, which widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestBuildPage)
#include "test_pages_build.moc"
