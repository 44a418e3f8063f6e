// What a screen reader hears, from the accessibility events the window sends: where the
// focus lands on each page, the notifications it reads as they appear (with no flood), the
// values the controls describe, the outcome of a run, and the log as a text object.
#include "core/model/model.h"
#include "core/model/staged_model.h"
#include "core/platform/platform_table.h"
#include "gui/pages/announce.h"
#include "gui/pages/build_page.h"
#include "gui/pages/heading_label.h"
#include "gui/pages/log_view.h"
#include "gui/pages/path_row.h"
#include "gui/widgets/buttons.h"
#include "gui/window/content_view.h"
#include "gui/window/main_window.h"
#include "gui/window/nav_bar.h"
#include "support/test_support.h"
#include "test_window_support.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace kvn;
using namespace kvn::test;

namespace {

// The notifications shown, in order, with the names a screen reader reads as each one
// appears. (Without a screen reader on the bus Qt sends no events, so the widgets' own
// show events stand in for them.)
QStringList g_shown;

class ShowWatch : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(watched);
            if (iface && iface->role() == QAccessible::Notification)
                g_shown.append(iface->text(QAccessible::Name));
        }
        return false;
    }
};

enum class Notice { stall, lowSpace, outSpace, copied };

QString descriptionOf(QWidget* w) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Description) : QString();
}

}  // namespace

class TestSpoken : public WindowTest {
    Q_OBJECT

private slots:
    void initTestCase() { qApp->installEventFilter(&m_watch); }
    void init() {
        g_shown.clear();
        openWindow();
    }
    void cleanup() { closeWindow(); }

    // Each page, on arrival, puts the focus on its heading, which says the step, the
    // page's first sentence and what keeps Continue back.
    void pagesStartAtTheirHeading_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("nspOnly");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("said");
        QTest::newRow("welcome") << 0 << false << "Welcome to Korvane"
                                 << QStringLiteral(
                                        "Step 1 of 6: Welcome. %1 Continue is "
                                        "unavailable: tick the box to confirm that "
                                        "you own the game.")
                                        .arg(QString::fromUtf8(platform().welcomeSubtitle));
        QTest::newRow("files with only the game file")
            << 2 << true << "Your game files"
            << "Step 3 of 6: Game files. Choose your own dump and keys. Continue is unavailable: "
               "Choose your keys file.";
        QTest::newRow("build") << 4 << false << "Build"
                               << "Step 5 of 6: Build. Ready.";
    }
    void pagesStartAtTheirHeading() {
        QFETCH(int, step);
        QFETCH(bool, nspOnly);
        QFETCH(QString, heading);
        QFETCH(QString, said);
        if (nspOnly) m_model->setNsp(m_home->file("game.nsp", "stand-in"));
        // Arriving from the page before, as Continue does.
        m_model->setStep(*stepFromRaw(std::max(0, step - 1)));
        show();
        m_model->setStep(*stepFromRaw(step));
        QTRY_VERIFY(QApplication::focusWidget());
        auto* focus = qobject_cast<QLabel*>(QApplication::focusWidget());
        QVERIFY2(focus, qPrintable(QApplication::focusWidget()->metaObject()->className()));
        QCOMPARE(focus->text(), heading);
        QCOMPARE(QAccessible::queryAccessibleInterface(focus)->role(), QAccessible::Heading);
        QCOMPARE(descriptionOf(focus), said);
        // The heading is a place to start from, not a stop on the Tab round.
        QVERIFY(!m_view->focusChain().contains(focus));
    }

    // The window opens at the page's heading too: the view is placed in the window after
    // it was made, which must not leave the first control with the focus.
    void windowOpensAtTheHeading() {
        MainWindow window(m_model.get(), false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QTRY_VERIFY(window.isActiveWindow());
        QTRY_VERIFY(qobject_cast<HeadingLabel*>(QApplication::focusWidget()));
        QCOMPARE(static_cast<QLabel*>(QApplication::focusWidget())->text(),
                 QStringLiteral("Welcome to Korvane"));
    }

    // The Done page starts at its first action, which says the outcome.
    void donePageStartsAtOpen() {
        show();
        m_model->setStep(Step::done);
        QTRY_VERIFY(qobject_cast<QPushButton*>(QApplication::focusWidget()));
        auto* open = static_cast<QPushButton*>(QApplication::focusWidget());
        QCOMPARE(open->text(), QStringLiteral("Open Korvane"));
        QVERIFY(
            descriptionOf(open).startsWith("Step 6 of 6: Done. Korvane is ready. Your build "
                                           "is at "));
    }

    // Messages go out as notifications in order; one given again while it waits is said
    // once; however many come, only a few wait (a flood is never queued).
    void announcementsAreNotificationsWithoutFlood() {
        show();
        announce(m_view.get(), "first");
        announce(m_view.get(), "second");
        announce(m_view.get(), "second");
        QTRY_COMPARE(g_shown, (QStringList{"first", "second"}));
        g_shown.clear();
        for (int i = 0; i < 1000; ++i) announce(m_view.get(), QString::number(i));
        QTRY_COMPARE(g_shown.value(g_shown.size() - 1), QStringLiteral("999"));
        QVERIFY2(g_shown.size() <= 6, qPrintable(g_shown.join(',')));
    }

    // Why Continue waits: its description, said when it changes on the page, and again on
    // Return while Continue is disabled; said as available once it is.
    void continueSaysWhyItWaits() {
        m_model->setStep(Step::files);
        show();
        QPushButton* cont = m_view->navBar()->continueButton();
        m_model->setNsp(m_home->file("game.nsp", "stand-in"));
        const QString reason = "Continue is unavailable: Choose your keys file.";
        QTRY_COMPARE(g_shown.value(g_shown.size() - 1), reason);
        QCOMPARE(descriptionOf(cont), reason);
        g_shown.clear();
        QTest::keyClick(m_view.get(), Qt::Key_Return);
        QTRY_COMPARE(g_shown, QStringList{reason});
        m_model->setKeys(m_home->file("prod.keys", "stand-in"));
        QTRY_COMPARE(g_shown.value(g_shown.size() - 1), QStringLiteral("Continue is available."));
        QCOMPARE(descriptionOf(cont), QString());
    }

    // A path row's Choose button says the row's value.
    void chooseButtonsSayTheirValue() {
        m_model->setStep(Step::files);
        show();
        auto rows = m_view->currentPage()->findChildren<PathRow*>();
        QVERIFY(!rows.isEmpty());
        QCOMPARE(descriptionOf(rows.first()->chooseButton()), QStringLiteral("Not chosen"));
        const QString nsp = m_home->file("game.nsp", "stand-in");
        m_model->setNsp(nsp);
        QCOMPARE(descriptionOf(rows.first()->chooseButton()), nsp);
    }

    // Each stage is said once per run, however often its number and name are set.
    void eachStageIsSaidOnce() {
        m_model->setStep(Step::build);
        show();
        m_model->setState(BuildState::running());
        for (const auto& [index, name] : {std::pair{1, "preflight"}, std::pair{1, "preflight"},
                                          std::pair{2, "workspace"}, std::pair{2, "workspace"}}) {
            m_model->setStageIndex(index);
            m_model->setStageName(name);
            QCoreApplication::processEvents();
        }
        QTRY_COMPARE(g_shown,
                     (QStringList{"Stage 1 of 13: preflight", "Stage 2 of 13: workspace"}));
    }

    // A notice is said once as it appears, however often the model sets the same text
    // again; Copy problem report is confirmed once per press.
    void noticesAreSaidOnceAsTheyAppear_data() {
        QTest::addColumn<int>("what");
        QTest::addColumn<QString>("said");
        QTest::newRow("stall") << int(Notice::stall)
                               << "No output for 3 min. The last line was: compiling";
        QTest::newRow("low space while building")
            << int(Notice::lowSpace) << "Only 1.2 GB left on the build folder's disk.";
        QTest::newRow("low space for the chosen folder")
            << int(Notice::outSpace) << "The build folder's disk has 3 GB free; 20 GB is safer.";
        QTest::newRow("problem report copied") << int(Notice::copied) << "Problem report copied.";
    }
    void noticesAreSaidOnceAsTheyAppear() {
        QFETCH(int, what);
        QFETCH(QString, said);
        const auto notice = Notice(what);
        m_model->setStep(notice == Notice::outSpace ? Step::options : Step::build);
        show();
        auto* page = qobject_cast<BuildPage*>(m_view->currentPage());
        switch (notice) {
        case Notice::stall:
            m_model->setState(BuildState::running());
            m_model->setStallText(said);
            m_model->setStallText(said);
            QVERIFY(page->stallNotice()->isVisible());
            break;
        case Notice::lowSpace:
            m_model->setState(BuildState::running());
            m_model->setLowSpaceText(said);
            m_model->setLowSpaceText(said);
            QVERIFY(page->lowSpaceNotice()->isVisible());
            break;
        case Notice::outSpace:
            m_model->setOutSpaceWarning(said);
            m_model->setOutSpaceWarning(said);
            break;
        case Notice::copied:
            m_model->setState(BuildState::running());
            m_model->append("error: the keys do not open the dump");
            m_model->setState(BuildState::failed(1));
            QTRY_VERIFY(page->copyReportButton()->isVisible());
            g_shown.clear();
            page->copyReportButton()->click();
            QTRY_COMPARE(m_desktop->clipboard.size(), 1);
            break;
        }
        // Whatever was queued is out once a later message is.
        announce(m_view.get(), "later");
        QTRY_COMPARE(g_shown.value(g_shown.size() - 1), QStringLiteral("later"));
        QCOMPARE(g_shown, (QStringList{said, "later"}));
    }

    // A build that floods the log says none of its lines: a million lines of a running
    // build queue no announcement (a message given after them is the next one said).
    void aFloodOfLinesQueuesNoSpeech() {
        m_model->setStep(Step::build);
        show();
        m_model->setState(BuildState::running());
        m_model->setStageIndex(1);
        m_model->setStageName("preflight");
        QTRY_COMPARE(g_shown, QStringList{"Stage 1 of 13: preflight"});
        auto* page = qobject_cast<BuildPage*>(m_view->currentPage());
        page->logView()->setFocus(Qt::TabFocusReason);
        constexpr int kLines = 1000000;
        for (int i = 0; i < kLines; ++i) {
            m_model->appendOutput(QStringLiteral("line %1 of the flood").arg(i));
            if (i % 4096 == 0) QCoreApplication::processEvents();
        }
        LogLines* lines = page->logView()->lines();
        QTRY_VERIFY(
            (lines->flush(),
             lines->count() > 0 && lines->at(lines->count() - 1).text ==
                                       QStringLiteral("line %1 of the flood").arg(kLines - 1)));
        announce(m_view.get(), "after the flood");
        QTRY_COMPARE(g_shown.value(g_shown.size() - 1), QStringLiteral("after the flood"));
        QCOMPARE(g_shown, (QStringList{"Stage 1 of 13: preflight", "after the flood"}));
    }

    // When a run ends without the app, the focus goes to Resume, which says the status and
    // the first error line (or that the run was cancelled, after a confirmation).
    void aRunThatStopsLeadsToResume_data() {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QStringList>("notices");
        QTest::newRow("failed") << false << "Stopped (exit 1). error: the keys do not open the dump"
                                << QStringList{};
        QTest::newRow("cancelled")
            << true << "Cancelled. Resume continues; finished stages are skipped."
            << QStringList{"Cancelling. Stopping after the current step."};
    }
    void aRunThatStopsLeadsToResume() {
        QFETCH(bool, cancel);
        QFETCH(QString, said);
        QFETCH(QStringList, notices);
        m_model->setStep(Step::build);
        show();
        m_model->setState(BuildState::running());
        m_model->append("compiling");
        m_model->append("error: the keys do not open the dump");
        m_model->append("error: a later one");
        if (cancel) m_model->setState(BuildState::cancelling());
        m_model->setState(BuildState::failed(cancel ? 130 : 1));
        auto* page = qobject_cast<BuildPage*>(m_view->currentPage());
        QTRY_COMPARE(QApplication::focusWidget(), page->resumeButton());
        QCOMPARE(descriptionOf(page->resumeButton()), said);
        QCOMPARE(g_shown, notices);
    }

    // The log as text: whole lines with their last character, one attribute run over all
    // of it, caret events as the caret moves, and the caret on the newest line when the
    // keyboard enters a log that follows the run.
    void logReadsAsText() {
        m_model->setStep(Step::build);
        show();
        m_model->append("first line");
        m_model->append("error: second");
        m_model->append("third, the newest");
        auto* page = qobject_cast<BuildPage*>(m_view->currentPage());
        LogView* log = page->logView();
        QTRY_COMPARE(log->lines()->count(), 3);
        QAccessibleTextInterface* text =
            QAccessible::queryAccessibleInterface(log)->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), 42);
        int start = -1, end = -1;
        QCOMPARE(text->textAtOffset(13, QAccessible::LineBoundary, &start, &end),
                 QStringLiteral("error: second\n"));
        QCOMPARE(start, 11);
        QCOMPARE(end, 25);
        QCOMPARE(text->textAtOffset(41, QAccessible::LineBoundary, &start, &end),
                 QStringLiteral("third, the newest"));
        QCOMPARE(text->textAfterOffset(0, QAccessible::LineBoundary, &start, &end),
                 QStringLiteral("error: second\n"));
        QCOMPARE(text->textBeforeOffset(30, QAccessible::LineBoundary, &start, &end),
                 QStringLiteral("error: second\n"));
        QCOMPARE(text->textAtOffset(19, QAccessible::WordBoundary, &start, &end),
                 QStringLiteral("second"));
        QCOMPARE(start, 18);
        text->attributes(5, &start, &end);
        QCOMPARE(start, 0);
        QCOMPARE(end, 42);
        QCOMPARE(text->text(20, 30), QStringLiteral("cond\nthird"));

        // Tab into it: the caret is at the newest line's start, then moves by line.
        log->setFocus(Qt::TabFocusReason);
        QCOMPARE(text->cursorPosition(), 25);
        QTest::keyClick(log, Qt::Key_Up);
        QCOMPARE(text->cursorPosition(), 11);
        QTest::keyClick(log, Qt::Key_End, Qt::ShiftModifier);
        int a = -1, b = -1;
        text->selection(0, &a, &b);
        QCOMPARE(text->text(a, b), QStringLiteral("error: second"));
    }

    // The window is a frame named by its title; the find bar a bar inside it.
    void windowAndFindBarRoles() {
        MainWindow window(m_model.get(), true);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&window);
        QCOMPARE(iface->role(), QAccessible::Window);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Korvane Setup"));
        m_model->setStep(Step::build);
        show();
        auto* page = qobject_cast<BuildPage*>(m_view->currentPage());
        QCOMPARE(QAccessible::queryAccessibleInterface(page->logView()->findBar())->role(),
                 QAccessible::ToolBar);
    }

    // Find in the log says the count and the matched line once typing pauses.
    void findSaysCountAndLine() {
        m_model->setStep(Step::build);
        show();
        m_model->append("compiling");
        m_model->append("error: the keys do not open the dump");
        auto* page = qobject_cast<BuildPage*>(m_view->currentPage());
        LogView* log = page->logView();
        QTRY_COMPARE(log->lines()->count(), 2);
        log->openFind();
        QTest::keyClicks(log->findBar()->field(), "error");
        QTRY_COMPARE(g_shown, QStringList{"1 of 1: error: the keys do not open the dump"});
    }

private:
    ShowWatch m_watch;

    void show() {
        QVERIFY(showView({900, 760}));
        m_view->activateWindow();
        QTRY_VERIFY(m_view->isActiveWindow());
        g_shown.clear();
    }
};

QTEST_MAIN(TestSpoken)
#include "test_spoken.moc"
