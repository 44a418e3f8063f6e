// The window frame: which navigation buttons each step and build state offers, what they
// do, the keyboard, the sidebar's markers and the frame's geometry.
#include "core/model/model.h"
#include "core/platform/button_layout.h"
#include "core/platform/platform_table.h"
#include "core/platform/pool.h"
#include "gui/app/translations.h"
#include "gui/pages/build_page.h"
#include "gui/pages/log_view.h"
#include "gui/pages/page_title.h"
#include "gui/pages/stage_chips.h"
#include "gui/widgets/buttons.h"
#include "gui/widgets/elided_label.h"
#include "gui/widgets/image_preload.h"
#include "gui/widgets/theme.h"
#include "gui/window/content_view.h"
#include "gui/window/main_window.h"
#include "gui/window/nav_bar.h"
#include "gui/window/sidebar.h"
#include "support/test_support.h"
#include "test_window_support.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStyleOptionButton>
#include <QThreadPool>
#include <QtTest>
#include <cmath>
#include <future>
#include <optional>

using namespace kvn;
using namespace kvn::test;

namespace {

// Puts the model where every gate is open or closed at will.
struct Gates {
    // Every gate starts closed. Callers fill the struct by position, as in {true, true, false,
    // true} for "all but the files", so the order of the fields is part of how the tests read.
    bool accepted = false;
    bool prereqsOk = false;
    bool filesOk = false;
    bool outOk = false;
};

// Works through the model's ordinary setters, so the gates open or close for the same reasons as
// in use. It touches neither the step nor the build state; callers set those afterwards.
void applyGates(StagedModel& m, const TempHome& home, const Gates& g) {
    m.setAccepted(g.accepted);
    m.setPrereqs({{"py", "Python", g.prereqsOk, true, "", ""}});
    // The files gate needs both the dump and the keys, so opening it sets the two together.
    if (g.filesOk) {
        m.setNsp(home.file("dump/game.nsp", "x"));
        m.setKeys(home.file("dump/prod.keys", "x"));
    } else {
        // An empty dump path is enough to close the gate. The keys are left as they were, so on a
        // model that had them before, setting a dump alone would open it again.
        m.setNsp(QString());
    }
    m.setOut(g.outOk ? home.path() + "/out" : QString());
}

// The window in one of the states the focus and layout tests walk through.
enum class Scene {
    welcome,
    prereqsMissing,
    filesComplete,
    optionsBoth,
    buildIdle,
    buildRunning,
    buildFailed,
    done
};

// Opens every gate first and then changes what the scene needs. The order matters: applyGates sets
// the prerequisites and the output folder itself and would overwrite a scene's own values if it
// ran later.
void setScene(StagedModel& m, const TempHome& home, const QString& kit, Scene scene) {
    applyGates(m, home, {true, true, true, true});
    switch (scene) {
    case Scene::welcome: m.setStep(Step::welcome); break;
    case Scene::prereqsMissing:
        // Five records of mixed results. The repeated detail is 12 characters times 40, so 480 in
        // all, which forces a wrapped text several lines high; the short ones keep the other rows
        // low.
        m.setPrereqs({{"a", "Tools", true, true, "/usr/bin/cc", ""},
                      {"b", "Libraries", false, true, QString("long detail ").repeated(40), "x"},
                      {"c", "Python", true, true, "/usr/bin/python3", ""},
                      {"d", "SDK", false, true, "not found", "y"},
                      {"e", "Git", false, false, "not found", "z"}});
        m.setStep(Step::prereqs);
        break;
    case Scene::filesComplete:
        // Adds the two further inputs to the dump and keys that applyGates has set, so that the
        // page is shown with all four filled.
        m.setTitleKeys(home.file("k/title.keys", "t"));
        m.setFonts(home.folder("fw/fonts"));
        m.setStep(Step::files);
        break;
    case Scene::optionsBoth:
        // Both orange texts: a folder with a space inside the kit.
        m.setOut(kit + "/my build");
        m.setStep(Step::options);
        break;
    case Scene::buildIdle: m.setStep(Step::build); break;
    case Scene::buildRunning:
        m.setStep(Step::build);
        m.setState(BuildState::running());
        break;
    case Scene::buildFailed:
        m.setStep(Step::build);
        m.setState(BuildState::failed(1));
        break;
    case Scene::done:
        // The finished state goes in before the step, so the Done page is built with the build
        // already over.
        m.setState(BuildState::finished());
        m.setStep(Step::done);
        break;
    }
}

// WCAG relative luminance and contrast ratio.
double luminance(const QColor& c) {
    // Turns a gamma-encoded sRGB channel (0 to 1) into linear light: a straight line near black, a
    // power curve above it. 1.0 gives (1.055 / 1.055)^2.4 = 1 and 0 gives 0.
    auto lin = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    // The three weights add up to 1, so white has luminance 1 and black 0. Alpha plays no part;
    // callers pass colours read from finished pixels.
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}
// Taking the larger luminance as the numerator makes the order of the arguments irrelevant. The
// result runs from 1 for equal colours to 1.05 / 0.05 = 21 for black on white.
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Where a widget lies in the page area's visible part (empty when it lies outside).
QRect inViewport(ContentView& view, QWidget* w) {
    QWidget* viewport = view.pageArea()->viewport();
    // The rectangle is the widget's full size and is not clipped: a widget scrolled out of view
    // gets coordinates beyond the viewport. Callers therefore test it with contains() on the
    // viewport's rect, which also fails for a widget that is half visible.
    return QRect(w->mapTo(viewport, QPoint(0, 0)), w->size());
}

// Decides what counts as a stop for the Tab key. The keyboard test compares the visited widgets
// with this set in both directions, so a new kind of focusable widget has to be added here or the
// two counts differ.
bool isControl(const QWidget* w) {
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const LogView*>(w);
}

}  // namespace

// Tests the frame around the pages through real widgets. Each test puts the model into a state,
// lets the view follow, and then reads buttons, geometry or pixels back. A slot ending in _data
// fills the table for the slot of the same name, which runs once per row. The model, the view, the
// temporary home and the empty kit come from WindowTest and are shared by the helpers above.
class TestShellFrame : public WindowTest {
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each row of a table, not just around each function, so
    // rows start from a new window and may leave the model in whatever state they like.
    void init() {
        openWindow();
        // Shows the view at its minimum size. It has to be shown: isVisible() is false for the
        // children of a window that is not, and the navigation tests read just that.
        QVERIFY(showView({900, 620}));
    }
    void cleanup() { closeWindow(); }

    // One row per combination of step, build state and gate. The last three columns are what the
    // bar must show: Back, Continue, and whether Continue can be pressed.
    void navigationTable_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<BuildState>("state");
        // Has an effect on steps 0 to 3 alone. Build and Done have no gate in the test's switch,
        // so their rows carry true as a filler.
        QTest::addColumn<bool>("gateOpen");  // the step's own gate (all others open)
        QTest::addColumn<bool>("back");
        QTest::addColumn<bool>("cont");
        // Read just where Continue is shown; in rows without it the false is a filler.
        QTest::addColumn<bool>("enabled");
        const auto idle = BuildState::idle();
        QTest::newRow("welcome, not accepted") << 0 << idle << false << false << true << false;
        QTest::newRow("welcome, accepted") << 0 << idle << true << false << true << true;
        QTest::newRow("prereqs, missing") << 1 << idle << false << true << true << false;
        QTest::newRow("prereqs, ok") << 1 << idle << true << true << true << true;
        QTest::newRow("files, error") << 2 << idle << false << true << true << false;
        QTest::newRow("files, ok") << 2 << idle << true << true << true << true;
        QTest::newRow("options, error") << 3 << idle << false << true << true << false;
        QTest::newRow("options, ok") << 3 << idle << true << true << true << true;
        // Build has no Continue in any state. Back is there while nothing runs and goes away for
        // running and cancelling; a failed or finished build brings it back.
        QTest::newRow("build, idle") << 4 << idle << true << true << false << false;
        QTest::newRow("build, running")
            << 4 << BuildState::running() << true << false << false << false;
        QTest::newRow("build, cancelling")
            << 4 << BuildState::cancelling() << true << false << false << false;
        QTest::newRow("build, failed")
            << 4 << BuildState::failed(2) << true << true << false << false;
        QTest::newRow("build, failed to start")
            << 4 << BuildState::failed(-1) << true << true << false << false;
        QTest::newRow("build, finished")
            << 4 << BuildState::finished() << true << true << false << false;
        QTest::newRow("done") << 5 << BuildState::finished() << true << false << false << false;
        QTest::newRow("done, running again")
            << 5 << BuildState::running() << true << false << false << false;
        // A build running elsewhere hides Back on every page, not only on Build.
        QTest::newRow("options, running")
            << 3 << BuildState::running() << true << false << true << true;
    }
    void navigationTable() {
        QFETCH(int, step);
        QFETCH(BuildState, state);
        QFETCH(bool, gateOpen);
        QFETCH(bool, back);
        QFETCH(bool, cont);
        QFETCH(bool, enabled);
        // Starts with every gate open and closes at most the one of the step under test, so a
        // disabled Continue can be blamed on that gate and no other.
        Gates g{true, true, true, true};
        switch (step) {
        case 0: g.accepted = gateOpen; break;
        case 1: g.prereqsOk = gateOpen; break;
        case 2: g.filesOk = gateOpen; break;
        case 3: g.outOk = gateOpen; break;
        }
        applyGates(*m_model, *m_home, g);
        // The result of stepFromRaw is dereferenced unchecked, so the table's step numbers have to
        // stay within 0 to 5.
        m_model->setStep(*stepFromRaw(step));
        m_model->setState(state);
        NavBar* nav = m_view->navBar();
        QCOMPARE(nav->backButton()->isVisible(), back);
        QCOMPARE(nav->continueButton()->isVisible(), cont);
        // A hidden Continue may be in either state, so its enabled flag is compared only in rows
        // that show it.
        if (cont) QCOMPARE(nav->continueButton()->isEnabled(), enabled);

        // Pressing Continue while it is disabled (e.g. through the keyboard) changes nothing.
        if (cont && !enabled) {
            // Calls the action directly, because a disabled button ignores a simulated click and
            // the test would then pass without reaching the bar's own check of the gate.
            nav->goOn();
            QCOMPARE(rawValue(m_model->step()), step);
        }
    }

    // Covers the four steps that have a Continue. Each row is walked forwards and back again.
    void continueMovesOnAndBackReturns_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("welcome") << 0 << 1;
        QTest::newRow("prereqs") << 1 << 2;
        QTest::newRow("files") << 2 << 3;
        QTest::newRow("options: to build only, no build starts") << 3 << 4;
    }
    void continueMovesOnAndBackReturns() {
        QFETCH(int, from);
        QFETCH(int, to);
        // All gates must be open: a click on a disabled button does nothing and the step would not
        // move.
        applyGates(*m_model, *m_home, {true, true, true, true});
        m_model->setStep(*stepFromRaw(from));
        QTest::mouseClick(m_view->navBar()->continueButton(), Qt::LeftButton);
        QCOMPARE(rawValue(m_model->step()), to);
        // Matters most for the options row: arriving on Build leaves the state idle, so the build
        // has to be started there by a separate action.
        QVERIFY(m_model->state() == BuildState::idle());
        // The model's step and the step the view shows are compared separately, since the view
        // could lag behind the model. No events are processed in between, so it has to follow
        // within the click.
        QCOMPARE(rawValue(m_view->shownStep()), to);
        QTest::mouseClick(m_view->navBar()->backButton(), Qt::LeftButton);
        QCOMPARE(rawValue(m_model->step()), from);
    }

    void gatesFollowEveryModelChange() {
        // The same bar is used across the change of step further down, so it must outlive the
        // pages it serves.
        NavBar* nav = m_view->navBar();
        // Relies on a new model starting without the acknowledgement.
        QVERIFY(!nav->continueButton()->isEnabled());
        m_model->setAccepted(true);
        // Read straight after the setter without running the event loop, so the bar has to update
        // as part of the model's change and not at some later event.
        QVERIFY(nav->continueButton()->isEnabled());
        m_model->setAccepted(false);
        QVERIFY(!nav->continueButton()->isEnabled());

        // A valid file chosen on the Game files page enables Continue at once.
        applyGates(*m_model, *m_home, {true, true, false, true});
        m_model->setStep(Step::files);
        QVERIFY(!nav->continueButton()->isEnabled());
        // The gate is closed here by an empty dump path. Both files are set before looking, as
        // either of them alone would leave it closed.
        m_model->setNsp(m_home->file("g.nsp", "x"));
        m_model->setKeys(m_home->file("k.keys", "x"));
        QVERIFY(nav->continueButton()->isEnabled());
    }

    // Keys are sent to the view itself, with no control chosen first, so this tests the window's
    // own handling. aFocusedButtonTakesReturnBeforeContinue covers a key pressed on a control.
    void keyboardEnterContinuesEscapeGoesBack() {
        m_model->setAccepted(false);
        QTest::keyClick(m_view.get(), Qt::Key_Return);
        QCOMPARE(m_model->step(), Step::welcome);  // disabled: Return does nothing
        QTest::keyClick(m_view.get(), Qt::Key_Escape);
        QCOMPARE(m_model->step(), Step::welcome);  // no Back on Welcome
        m_model->setAccepted(true);
        // Qt reports the keypad's Enter as a different key from Return, so each of the two is
        // tried once.
        QTest::keyClick(m_view.get(), Qt::Key_Enter);
        QCOMPARE(m_model->step(), Step::prereqs);
        QTest::keyClick(m_view.get(), Qt::Key_Escape);
        QCOMPARE(m_model->step(), Step::welcome);

        // While a build runs, Escape on the Build page does not leave it.
        m_model->setStep(Step::build);
        // The running state takes Back off the bar, as the navigation table has it. Escape must
        // obey the same rule although no button is pressed.
        m_model->setState(BuildState::running());
        QTest::keyClick(m_view.get(), Qt::Key_Escape);
        QCOMPARE(m_model->step(), Step::build);
    }

    void keyboardReachesEveryControlInReadingOrder_data() {
        QTest::addColumn<int>("scene");
        QTest::newRow("welcome") << int(Scene::welcome);
        QTest::newRow("prereqs, missing") << int(Scene::prereqsMissing);
        QTest::newRow("files, complete") << int(Scene::filesComplete);
        QTest::newRow("options, both messages") << int(Scene::optionsBoth);
        QTest::newRow("build, idle") << int(Scene::buildIdle);
        QTest::newRow("build, running") << int(Scene::buildRunning);
        QTest::newRow("build, failed") << int(Scene::buildFailed);
        QTest::newRow("done") << int(Scene::done);
    }
    void keyboardReachesEveryControlInReadingOrder() {
        QFETCH(int, scene);
        setScene(*m_model, *m_home, m_emptyKit->path(), Scene(scene));
        // Geometry is read further down, so the layout of the new page has to be finished first.
        QVERIFY(settle());
        QWidget* page = m_view->currentPage();

        // Tab from the window's start until the focus comes round again.
        QList<QWidget*> order;
        // Puts the focus on the view itself, so that the first Tab lands on the first control and
        // the order starts at a known place.
        m_view->setFocus();
        // The limit of 40 ends the walk if the focus never returns to its first stop. The list is
        // then longer than the set of controls and the size comparison fails, where an open loop
        // would hang.
        for (int i = 0; i < 40; ++i) {
            // A key event goes to the widget that has the focus, as it would from a keyboard. The
            // view stands in for it before anything is focused.
            QWidget* from = m_view->focusWidget() ? m_view->focusWidget() : m_view.get();
            QTest::keyClick(from, Qt::Key_Tab);
            QWidget* now = m_view->focusWidget();
            QVERIFY(now);
            // The first control is not added twice. When the loop stops here the focus is on it
            // again, and the walk backwards below starts from there.
            if (!order.isEmpty() && now == order.first()) break;
            order.append(now);
        }

        // Every shown, enabled control is visited exactly once, and each has a name.
        QList<QWidget*> controls;
        // Searches the whole view, bar and sidebar included, since Tab crosses them all. Hidden
        // and disabled controls are left out because Tab skips them.
        for (QWidget* w : m_view->findChildren<QWidget*>())
            if (isControl(w) && w->isVisible() && w->isEnabled()) controls.append(w);
        // Equal sizes together with one visit for each control mean that the walk also stopped at
        // nothing else.
        QCOMPARE(order.size(), controls.size());
        for (QWidget* w : controls) {
            QVERIFY2(order.count(w) == 1, qPrintable(w->accessibleName()));
            // The accessible name is what a screen reader speaks; without one the control would be
            // reached but not announced.
            QVERIFY2(!w->accessibleName().isEmpty(), w->metaObject()->className());
        }

        // The page's controls in reading order, then Back and Continue as the bar shows them.
        QList<QWidget*> bar;
        // The casts give the two buttons one type, which the braced list needs. A hidden or
        // disabled button is no Tab stop and is not expected at the end.
        for (QWidget* b : {static_cast<QWidget*>(m_view->navBar()->backButton()),
                           static_cast<QWidget*>(m_view->navBar()->continueButton())})
            if (b->isVisible() && b->isEnabled()) bar.append(b);
        // The bar's buttons must be the tail of the order. With 7 stops and 2 buttons the tail
        // starts at index 5; with none shown both sides are empty and equal.
        QCOMPARE(order.mid(order.size() - bar.size()), bar);
        const QList<QWidget*> onPage = order.first(order.size() - bar.size());
        // Compares each control with the one before it in the page's own coordinates, so scrolling
        // has no influence. A page with one control or none has no pair to check.
        for (qsizetype i = 1; i < onPage.size(); ++i) {
            const QRect a(onPage[i - 1]->mapTo(page, QPoint()), onPage[i - 1]->size());
            const QRect b(onPage[i]->mapTo(page, QPoint()), onPage[i]->size());
            // Reading order allows two relations. Either the next control starts at or under the
            // previous one's last pixel row, or the two overlap in height and the next starts
            // beyond the right edge. The second holds for left to right, which is the layout here.
            const bool below = b.top() >= a.bottom();
            const bool rightOnSameLine =
                b.top() < a.bottom() && b.bottom() > a.top() && b.left() > a.right();
            QVERIFY2(below || rightOnSameLine,
                     qPrintable(onPage[i - 1]->accessibleName() + " before " +
                                onPage[i]->accessibleName()));
        }

        // Shift+Tab walks the same way back.
        QList<QWidget*> back;
        // The focus starts on the first control, so going back reaches the last one first. For A,
        // B, C the visits are C, B, A, and prepending turns them into A, B, C again, which is why
        // back.last() is compared with order.last().
        for (qsizetype i = 0; i < order.size(); ++i) {
            QTest::keyClick(m_view->focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            back.prepend(m_view->focusWidget());
        }
        QCOMPARE(back.size(), order.size());
        QCOMPARE(back.last(), order.last());
    }

    void aFocusedButtonTakesReturnBeforeContinue() {
        // Continue has to be enabled here, otherwise Return could not move on anyway and staying
        // on the page would prove nothing.
        setScene(*m_model, *m_home, m_emptyKit->path(), Scene::filesComplete);
        QVERIFY(m_view->navBar()->continueButton()->isEnabled());
        m_view->setFocus();
        QTest::keyClick(m_view.get(), Qt::Key_Tab);  // the dump's "Choose..."
        QWidget* choose = m_view->focusWidget();
        QCOMPARE(choose->accessibleName(),
                 QStringLiteral("Choose Ember Lattice 1.0.0 (.nsp) file"));
        // Queued before the key press, so that the file panel finds an answer waiting when it
        // opens. The nullopt carries no path.
        m_desktop->panelAnswers.push_back(std::nullopt);
        QTest::keyClick(choose, Qt::Key_Return);
        // Waited for, as the panel need not open within the key press itself. The step is checked
        // after it, when Return has had its whole effect.
        QTRY_COMPARE(m_desktop->panels.size(), 1);
        QCOMPARE(m_model->step(), Step::files);
        // The checkbox on Welcome does not take Return: it continues.
        m_model->setStep(Step::welcome);
        // Looked up after the step change, since the page and its checkbox are new ones.
        auto* box = m_view->currentPage()->findChild<QCheckBox*>();
        // Focuses the box as Tab would. A checkbox toggles on Space, so Return passes on to the
        // window, and with the box ticked by setScene it continues.
        box->setFocus(Qt::TabFocusReason);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(m_model->step(), Step::prereqs);
    }

    void tallPagesScrollInsteadOfSqueezing_data() {
        QTest::addColumn<int>("scene");
        QTest::newRow("welcome") << int(Scene::welcome);
        QTest::newRow("prereqs, five rows") << int(Scene::prereqsMissing);
        QTest::newRow("files, complete") << int(Scene::filesComplete);
        QTest::newRow("options, both messages") << int(Scene::optionsBoth);
        QTest::newRow("build, running") << int(Scene::buildRunning);
        QTest::newRow("done") << int(Scene::done);
    }
    void tallPagesScrollInsteadOfSqueezing() {
        QFETCH(int, scene);
        setScene(*m_model, *m_home, m_emptyKit->path(), Scene(scene));
        QVERIFY(settle());
        QWidget* page = m_view->currentPage();
        // The bar stays at the foot of the panel, below the page's area.
        const QRect area(m_view->pageArea()->mapTo(m_view.get(), QPoint()),
                         m_view->pageArea()->size());
        const QRect bar(m_view->navBar()->mapTo(m_view.get(), QPoint()), m_view->navBar()->size());
        // At 900 by 620 the panel is 576 high from y = 22, so its last row is 597 and the bar's is
        // 569, whatever the page needs.
        QCOMPARE(bar.bottom(), m_view->panel()->geometry().bottom() - 28);
        QVERIFY(area.bottom() < bar.top());
        // The page is as wide as its area and never shorter than what it needs.
        QCOMPARE(page->width(), m_view->pageArea()->viewport()->width());
        QVERIFY(page->height() >= page->minimumSizeHint().height());
        // Every wrapping text has the height its width needs: nothing is cut or overlaps.
        for (QLabel* label : page->findChildren<QLabel*>()) {
            // Hidden labels are skipped because a layout gives them no current size, and a text
            // that does not wrap has no height that depends on its width.
            if (!label->isVisible() || !label->wordWrap()) continue;
            QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                     qPrintable(label->text()));
        }
        // Direct children alone: a nested widget lies inside its parent and would count as an
        // overlap.
        QList<QWidget*> items;
        for (QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisible()) items.append(w);
        for (QWidget* a : items)
            for (QWidget* b : items)
                if (a != b)
                    QVERIFY2(!a->geometry().intersects(b->geometry()),
                             qPrintable(QString(a->metaObject()->className()) + " / " +
                                        b->metaObject()->className()));
        // A page taller than the area scrolls; one that fits does not.
        const bool taller =
            page->minimumSizeHint().height() > m_view->pageArea()->viewport()->height() ||
            page->height() > m_view->pageArea()->viewport()->height();
        // A scroll bar whose maximum is 0 has nowhere to go, so "maximum above 0" stands for "the
        // page scrolls". Comparing the two booleans checks both directions at once.
        QCOMPARE(m_view->pageArea()->verticalScrollBar()->maximum() > 0, taller);
    }

    void openingSizeFitsTheScreen_data() {
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("large screen") << QSize(2560, 1440) << ContentView::kPreferredOpening;
        // Only the height is short here: it takes all 700 there are, while the width comes out at
        // 900 of the 1280 available.
        QTest::newRow("short screen") << QSize(1280, 700) << QSize(900, 700);
        // Smaller than the view's usual minimum of 900 by 620 in both directions, so the opening
        // size must not be held up by that minimum.
        QTest::newRow("tiny screen: the whole window on it") << QSize(800, 500) << QSize(800, 500);
    }
    void openingSizeFitsTheScreen() {
        QFETCH(QSize, available);
        QFETCH(QSize, expected);
        QCOMPARE(ContentView::openingSize(available), expected);
        // Keeps the preferred opening above the minimum height, so that a window on a large screen
        // opens with more room than the smallest one allowed.
        QVERIFY(ContentView::kPreferredOpening.height() > 620);
    }

    // The size the window opens at is known before it is built (the backdrop's photograph
    // is prepared for it meanwhile), and is the one it then has, framed or not.
    void openingSizeIsKnownAhead_data() {
        QTest::addColumn<bool>("frameless");
        QTest::newRow("framed") << false;
        QTest::newRow("frameless") << true;
    }
    void openingSizeIsKnownAhead() {
        QFETCH(bool, frameless);
        // Asked before the window exists, from the screen and the frame style alone. The window
        // built next must arrive at the same size by itself.
        const QSize ahead = MainWindow::openingSizeOn(QGuiApplication::primaryScreen(), frameless);
        MainWindow window(m_model.get(), frameless);
        QCOMPARE(window.size(), ahead);
        // The same agreement for the space the window may use: the value computed ahead and the
        // one the window kept have to match.
        QCOMPARE(window.room(), MainWindow::roomOn(QGuiApplication::primaryScreen(), frameless));
    }

    // At the size the window opens at, whatever keeps Continue disabled is on screen
    // without scrolling, with the page's title still in view.
    void openingSizeShowsWhyContinueIsDisabled_data() {
        QTest::addColumn<QString>("state");
        QTest::newRow("welcome, box unticked") << "welcome";
        QTest::newRow("prereqs, five rows, three missing") << "prereqs";
        QTest::newRow("files, dump only") << "files";
        QTest::newRow("files, dump only, optional rows set") << "files-full";
        QTest::newRow("options, folder with spaces inside the kit") << "options";
    }
    void openingSizeShowsWhyContinueIsDisabled() {
        QFETCH(QString, state);
        // Sizes the view as it would open on a 1920 by 1080 screen, which replaces the smaller
        // size from init().
        m_view->resize(ContentView::openingSize(QSize(1920, 1080)));
        // The widgets that tell the user why Continue is off. Each state fills the list, some now
        // and some after the page has settled.
        QList<QWidget*> reasons;
        if (state == "welcome") {
            m_model->setAccepted(false);
            reasons = {m_view->currentPage()->findChild<QCheckBox*>()};
        } else if (state == "prereqs") {
            setScene(*m_model, *m_home, m_emptyKit->path(), Scene::prereqsMissing);
        } else if (state.startsWith("files")) {
            // The model is new for each row, so closing the files gate leaves no keys behind. With
            // the dump then set on its own, the keys are the one thing missing.
            applyGates(*m_model, *m_home, {true, true, false, true});
            m_model->setNsp(m_home->file("dump/game.nsp", "x"));
            if (state == "files-full") {
                m_model->setTitleKeys(m_home->file("k/title.keys", "t"));
                m_model->setFonts(m_home->folder("fw/fonts"));
            }
            m_model->setStep(Step::files);
        } else {
            setScene(*m_model, *m_home, m_emptyKit->path(), Scene::optionsBoth);
        }
        QVERIFY(settle());
        QWidget* page = m_view->currentPage();
        if (state == "prereqs") {
            // Found by their English captions, so a change of wording has to be made here too. The
            // count of 3 fails if one of them is no longer found.
            for (QAbstractButton* w : page->findChildren<QAbstractButton*>())
                if (w->text() == "Check again" || w->text() == "Skip (advanced)") reasons << w;
            for (QLabel* l : page->findChildren<QLabel*>())
                if (l->text().startsWith("Installs open in Terminal")) reasons << l;
            QCOMPARE(reasons.size(), 3);
        } else if (state.startsWith("files") || state == "options") {
            // Warnings are recognised by their colour, which keeps this independent of their
            // wording.
            for (QLabel* l : page->findChildren<QLabel*>())
                if (l->isVisible() && l->palette().color(QPalette::WindowText) == Theme::orange())
                    reasons << l;
            // The count keeps the loop at the end from passing on an empty list. Options has two
            // messages, one for the space in the path and one for the folder being inside the kit;
            // the files page has one.
            QCOMPARE(reasons.size(), state == "options" ? 2 : 1);
        }
        QVERIFY(!m_view->navBar()->findChild<PrimaryButton*>()->isEnabled());
        QVERIFY(settle());
        // The page must still be at its top. Were it scrolled down to show a message, the title
        // would have gone out of view.
        QCOMPARE(m_view->pageArea()->verticalScrollBar()->value(), 0);
        const QRect visible = m_view->pageArea()->viewport()->rect();
        for (QWidget* w : reasons) {
            QVERIFY(w->isVisible());
            // contains() asks for the whole widget, so a message cut off at the lower edge fails
            // as well.
            QVERIFY2(visible.contains(inViewport(*m_view, w)),
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 outside %6 high")
                                    .arg(w->metaObject()->className())
                                    .arg(inViewport(*m_view, w).x())
                                    .arg(inViewport(*m_view, w).y())
                                    .arg(w->width())
                                    .arg(w->height())
                                    .arg(visible.height())));
        }
    }

    // On a short screen, or with large text (the same room in device-independent pixels:
    // 1366x768 at 144 dpi is 910x512), the window opens within the room and a running
    // build's stage line, progress and Cancel are in view without scrolling: the log gives
    // way to them, and keeps a few lines.
    void runningBuildControlsFitASmallScreen_data() {
        QTest::addColumn<QSize>("room");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<bool>("warnings");
        QTest::newRow("1024x600") << QSize(1024, 600) << "en" << false << false;
        // The same screen with 40 pixels of height taken by the title bar: 600 - 40 = 560.
        QTest::newRow("1024x600 under a system title bar")
            << QSize(1024, 560) << "en" << false << false;
        // 144 dpi is 1.5 times the usual 96, so 1366 / 1.5 = 910.67 is cut to 910 and 768 / 1.5 =
        // 512.
        QTest::newRow("1366x768 at 144 dpi") << QSize(910, 512) << "en" << false << false;
        QTest::newRow("1366x768 at 144 dpi, German") << QSize(910, 512) << "de" << false << false;
        QTest::newRow(
            "1024x600 under a system title bar, German, a stalled tool and a filling disk")
            << QSize(1024, 560) << "de" << false << true;
        // The lowest room in the table: 1280 / 1.5 = 853.33 is cut to 853, and 720 / 1.5 = 480.
        QTest::newRow("1280x720 at 144 dpi, German") << QSize(853, 480) << "de" << false << false;
        QTest::newRow("1280x720 at 144 dpi, right to left")
            << QSize(853, 480) << "en" << true << false;
        QTest::newRow("1920x1080 at scale 2, a stalled tool and a filling disk")
            << QSize(960, 540) << "en" << false << true;
        QTest::newRow("1920x1080 at scale 2, German, right to left")
            << QSize(960, 540) << "de" << true << false;
    }
    void runningBuildControlsFitASmallScreen() {
        QFETCH(QSize, room);
        QFETCH(QString, language);
        QFETCH(bool, rightToLeft);
        QFETCH(bool, warnings);
        // The installed language is compared with the one asked for, so a row cannot go on with
        // texts of another language and pass for the wrong reason.
        QCOMPARE(Translations::install({language}), language);
        // A failing check returns from the function at once, so the reset to English hangs on a
        // guard. Other tests find widgets by their English texts and would fail after a language
        // left behind.
        auto english = qScopeGuard([] { Translations::install({QStringLiteral("en")}); });
        // A view made in the row's language, sized as the window sizes it for that room.
        m_view.reset();
        m_view = std::make_unique<ContentView>(m_model.get());
        if (rightToLeft) m_view->setLayoutDirection(Qt::RightToLeft);
        // Has to come before the resize: the view's usual minimum is 900 by 620, and a smaller
        // size would be raised to it unless the view has first been fitted to the room.
        m_view->fitTo(room);
        m_view->resize(ContentView::openingSize(room));
        setScene(*m_model, *m_home, m_emptyKit->path(), Scene::buildRunning);
        // No real build runs, so the stage, the time and the notices are put into the model by
        // hand to give the page everything it shows during one.
        m_model->setStageIndex(5);
        m_model->setStageName(QStringLiteral("import"));
        m_model->setBuildTimeText(QStringLiteral("Elapsed 12:34"));
        if (warnings) {
            m_model->setStallText(
                QStringLiteral("No output for 10 minutes. The tool may still be working."));
            m_model->setLowSpaceText(QStringLiteral("Only 2 GB left on the build folder's disk."));
        }
        // Far more lines than fit, so the log has every reason to claim height from the controls
        // above it.
        for (int i = 0; i < 200; ++i) m_model->append(QStringLiteral("compiling unit %1").arg(i));
        m_view->show();
        // This view replaced the one that init() showed, so it has to be shown and waited for
        // again before its geometry counts.
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QVERIFY(settle());

        // Nothing of the window lies beyond the room.
        QVERIFY2(m_view->minimumHeight() <= room.height() && m_view->height() <= room.height(),
                 qPrintable(QStringLiteral("%1 high, at least %2, in %3")
                                .arg(m_view->height())
                                .arg(m_view->minimumHeight())
                                .arg(room.height())));
        QVERIFY(m_view->width() <= room.width());
        auto* page = qobject_cast<BuildPage*>(m_view->currentPage());
        QVERIFY(page);
        QCOMPARE(m_view->pageArea()->verticalScrollBar()->value(), 0);
        const QRect visible = m_view->pageArea()->viewport()->rect();
        QVERIFY(page->cancelButton()->isVisible());
        // Listed through the page's accessors instead of by text, because the rows run in two
        // languages.
        for (QWidget* w :
             {static_cast<QWidget*>(page->heading()), static_cast<QWidget*>(page->timeLine()),
              static_cast<QWidget*>(page->progressBar()), static_cast<QWidget*>(page->chips()),
              static_cast<QWidget*>(page->cancelButton()),
              static_cast<QWidget*>(page->stallNotice()),
              static_cast<QWidget*>(page->lowSpaceNotice())}) {
            // isHidden() is true for a widget that was itself hidden, such as a notice with
            // nothing to say. It stays false for one that is merely out of view, so that one is
            // still checked.
            if (w->isHidden()) continue;
            const QRect at = inViewport(*m_view, w);
            QVERIFY2(visible.contains(at),
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 outside %6x%7")
                                    .arg(w->metaObject()->className())
                                    .arg(at.x())
                                    .arg(at.y())
                                    .arg(at.width())
                                    .arg(at.height())
                                    .arg(visible.width())
                                    .arg(visible.height())));
        }
        // The log still shows a few of its lines.
        LogView* log = page->logView();
        // Three text lines is the least the log may shrink to while it makes room for the
        // controls.
        QVERIFY2(log->viewport()->height() >= 3 * log->fontMetrics().lineSpacing(),
                 qPrintable(QString::number(log->viewport()->height())));
    }

    // In a window too short for the page, a message that appears below the visible part is
    // scrolled into view.
    void aMessageThatAppearsIsScrolledIntoView_data() {
        QTest::addColumn<QString>("state");
        QTest::newRow("files: keys missing") << "files";
        QTest::newRow("files: message there on arrival") << "files-arrival";
        QTest::newRow("options: bad folder") << "options";
        QTest::newRow("prereqs: records arrive") << "prereqs";
    }
    void aMessageThatAppearsIsScrolledIntoView() {
        QFETCH(QString, state);
        // The minimum size, at which the pages prepared below are too tall to show everything.
        m_view->resize(900, 620);
        applyGates(*m_model, *m_home, {true, true, false, true});
        QLabel* message = nullptr;
        // Searches the current page anew at each call, so it can be retried while labels appear
        // and works after a change of page. The typed null gives both returns of the lambda the
        // same type.
        auto find = [&](const QString& start) {
            for (QLabel* l : m_view->currentPage()->findChildren<QLabel*>())
                if (l->isVisible() && l->text().startsWith(start)) return l;
            return static_cast<QLabel*>(nullptr);
        };
        if (state.startsWith("files")) {
            m_model->setTitleKeys(m_home->file("k/title.keys", "t"));
            m_model->setFonts(m_home->folder("fw/fonts"));
            // Sets the dump before the page exists, so the message is there from the start. In the
            // plain "files" row it appears on a page that has already settled, which is the other
            // way a message can arrive.
            if (state == "files-arrival") m_model->setNsp(m_home->file("dump/game.nsp", "x"));
            m_model->setStep(Step::files);
            QVERIFY(settle());
            m_model->setNsp(m_home->file("dump/game.nsp", "x"));
            auto orange = [&] {
                for (QLabel* l : m_view->currentPage()->findChildren<QLabel*>())
                    if (l->isVisible() &&
                        l->palette().color(QPalette::WindowText) == Theme::orange())
                        return l;
                return static_cast<QLabel*>(nullptr);
            };
            // The lambda is called again after the wait, since the macro does not hand back the
            // label it found.
            QTRY_VERIFY(orange());
            message = orange();
        } else if (state == "options") {
            // A good folder first, so that the page settles without a message and the bad one set
            // next makes it appear.
            m_model->setOut(m_home->path() + "/out");
            m_model->setStep(Step::options);
            QVERIFY(settle());
            m_model->setOut(m_emptyKit->path() + "/my build");
            QTRY_VERIFY(find("This path contains spaces"));
            message = find("This path contains spaces");
            // The folder earns two orange texts. The loop replaces the first found by any other
            // orange label it meets, so with two of them it ends on the one that comes later among
            // the page's children.
            for (QLabel* l : m_view->currentPage()->findChildren<QLabel*>())
                if (l->isVisible() && l != message &&
                    l->palette().color(QPalette::WindowText) == Theme::orange())
                    message = l;
        } else {
            // An empty list first, so the page settles short. The seven records set next, four of
            // them with a 480-character detail, push the note far below the visible part.
            m_model->setPrereqs({});
            m_model->setStep(Step::prereqs);
            QVERIFY(settle());
            m_model->setPrereqs(
                {{"a", "Tools", false, true, QString("long detail ").repeated(40), "x"},
                 {"b", "Libraries", false, true, QString("long detail ").repeated(40), "x"},
                 {"c", "Python", true, true, "/usr/bin/python3", ""},
                 {"d", "SDK", false, true, QString("long detail ").repeated(40), "y"},
                 {"e", "Git", false, false, "not found", "z"},
                 {"f", "Disk", false, true, QString("long detail ").repeated(40), "y"},
                 {"g", "xz", false, false, "not found", "z"}});
            QTRY_VERIFY(find("Installs open in Terminal"));
            message = find("Installs open in Terminal");
        }
        QVERIFY(message);
        // The position is computed again at each retry, because scrolling may follow the message
        // only after a later layout pass.
        QTRY_VERIFY2(m_view->pageArea()->viewport()->rect().contains(inViewport(*m_view, message)),
                     qPrintable(message->text()));
    }

    // The scroll bar coming and going never moves a control nor re-wraps a text.
    void theScrollBarNeverReflowsThePage_data() {
        QTest::addColumn<QString>("state");
        QTest::newRow("files, dump only, optional rows set") << "files";
        QTest::newRow("options, both messages") << "options";
        QTest::newRow("prereqs, five rows") << "prereqs";
    }
    void theScrollBarNeverReflowsThePage() {
        QFETCH(QString, state);
        if (state == "files") {
            applyGates(*m_model, *m_home, {true, true, false, true});
            m_model->setNsp(m_home->file("dump/game.nsp", "x"));
            m_model->setTitleKeys(m_home->file("k/title.keys", "t"));
            m_model->setFonts(m_home->folder("fw/fonts"));
            m_model->setStep(Step::files);
        } else {
            setScene(*m_model, *m_home, m_emptyKit->path(),
                     state == "options" ? Scene::optionsBoth : Scene::prereqsMissing);
        }
        // Tall enough for the whole page, so the reference layout is taken with no scroll bar. The
        // zero maximum confirms it.
        m_view->resize(900, 1400);
        QVERIFY(settle());
        QWidget* page = m_view->currentPage();
        QCOMPARE(m_view->pageArea()->verticalScrollBar()->maximum(), 0);
        // Lists the shape of every visible widget in the order of the object tree. No widget is
        // made or removed between the two calls, so the lists can be compared entry by entry; a
        // text wrapped anew would show as a changed height.
        auto layoutOf = [&] {
            QList<QRect> rects;
            for (QWidget* w : page->findChildren<QWidget*>())
                if (w->isVisible()) {
                    const QRect r(w->mapTo(page, QPoint(0, 0)), w->size());
                    // Across: x and width; down: only the height (the page's stretch moves
                    // things down in a taller window).
                    rects << QRect(r.x(), 0, r.width(), r.height());
                }
            return rects;
        };
        const QList<QRect> before = layoutOf();
        const int width = page->width();
        m_view->resize(900, 620);
        QVERIFY(settle());
        // The page has to scroll now, otherwise the comparison would be between two layouts
        // without a bar.
        QVERIFY(m_view->pageArea()->verticalScrollBar()->maximum() > 0);
        QCOMPARE(page->width(), width);
        QCOMPARE(layoutOf(), before);
        // The bar lies right of the page, not over it.
        QWidget* bar = m_view->pageArea()->visibleBar();
        QVERIFY(bar->isVisible());
        // With the view 900 wide the page ends at x = 850 and the panel at 878, so the bar has to
        // fit in the 28 pixels between them.
        QVERIFY(bar->mapTo(m_view.get(), QPoint(0, 0)).x() >=
                page->mapTo(m_view.get(), QPoint(page->width(), 0)).x());
        QVERIFY(bar->mapTo(m_view.get(), QPoint(bar->width(), 0)).x() <=
                m_view->panel()->mapTo(m_view.get(), QPoint(m_view->panel()->width(), 0)).x());
    }

    // The acknowledgement's box: big enough to hit, and both states stand out from the
    // panel behind them (box and tick at least 3:1).
    void welcomeBoxIsLargeAndContrasted() {
        m_model->setStep(Step::welcome);
        QVERIFY(settle());
        auto* box = m_view->currentPage()->findChild<QCheckBox*>();
        QStyleOptionButton opt;
        // The style works out the indicator's rectangle from this option, so it must carry the
        // box's real size and state. The result is in the box's own coordinates.
        opt.initFrom(box);
        const QRect indicator =
            box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, box);
        QVERIFY2(indicator.width() >= 20 && indicator.height() >= 20,
                 qPrintable(QString("%1x%2").arg(indicator.width()).arg(indicator.height())));
        QVERIFY(box->height() >= 24);
        const QRect inView(box->mapTo(m_view.get(), indicator.topLeft()), indicator.size());
        // Grabs the whole view, so that the colours behind the box are the ones a user sees.
        // Points in the view are used as image pixels, which holds at a device pixel ratio of 1.
        auto image = [&] { return m_view->grab().toImage(); };
        // The panel just left of the box.
        const QPoint outside(inView.left() - 6, inView.center().y());

        // Walks one pixel at a time along the longer axis and keeps the strongest contrast met. A
        // border drawn a pixel or two inside the indicator's rectangle still counts. The divisor
        // is at least 1, so equal end points do not divide by zero.
        auto maxContrastAlong = [](const QImage& img, QPoint from, QPoint to, const QColor& ref) {
            double best = 0;
            const int steps = std::max(std::abs(to.x() - from.x()), std::abs(to.y() - from.y()));
            for (int i = 0; i <= steps; ++i) {
                const QPoint p = from + (to - from) * i / std::max(1, steps);
                best = std::max(best, contrast(img.pixelColor(p), ref));
            }
            return best;
        };
        for (bool ticked : {false, true}) {
            m_model->setAccepted(ticked);
            QVERIFY(settle());
            const QImage img = image();
            // Read from the same image as the box, so both colours belong to the same repaint.
            const QColor panel = img.pixelColor(outside);
            const QPoint c = inView.center();
            // The box's edge shows on every side (walking from the centre outwards).
            for (QPoint edge : {QPoint(inView.left(), c.y()), QPoint(inView.right(), c.y()),
                                QPoint(c.x(), inView.top()), QPoint(c.x(), inView.bottom())})
                QVERIFY2(maxContrastAlong(img, c, edge, panel) >= 3.0,
                         qPrintable(QString("ticked %1: edge toward %2,%3")
                                        .arg(ticked)
                                        .arg(edge.x())
                                        .arg(edge.y())));
            if (ticked) {
                // Filled: the box's inside against the panel, and a tick against the fill.
                const QColor fill = img.pixelColor(inView.left() + inView.width() / 4 + 1,
                                                   inView.top() + inView.height() / 4 + 1);
                QVERIFY2(contrast(fill, panel) >= 3.0, qPrintable(fill.name()));
                double tick = 0;
                // Leaves 6 pixels free on each side so the border cannot be taken for the tick. In
                // a 20-pixel box the scan covers offsets 6 to 13, since bottom() is the offset 19
                // and the loop ends before 14.
                for (int y = inView.top() + 6; y < inView.bottom() - 5; ++y)
                    for (int x = inView.left() + 6; x < inView.right() - 5; ++x)
                        tick = std::max(tick, contrast(img.pixelColor(x, y), fill));
                QVERIFY2(tick >= 3.0, qPrintable(QString::number(tick)));
            } else {
                // Empty: the inside stays close to the panel, so the two states differ.
                const QColor inside = img.pixelColor(c);
                QVERIFY2(contrast(inside, panel) < 1.5, qPrintable(inside.name()));
            }
        }
    }

    // Puts a script that records its runs in the place of the kit's setup command and counts how
    // many checks the walk through the pages starts.
    void prereqsCheckTwiceOnFirstArrivalAndNotOnReturn() {
        const QString python = QStandardPaths::findExecutable("python3");
        if (python.isEmpty()) QSKIP("no python3 on this machine");
        QTemporaryDir dir;
        const QString kit = dir.path() + "/kit";
        QDir().mkpath(kit + "/tools");
        QFile tool(fixture("check_count.py"));
        QVERIFY(tool.open(QIODevice::ReadOnly));
        // The script must have this name and place, since that is where the kit's command is
        // looked for.
        writeScript(kit + "/tools/kvn_setup_cmd.py", tool.readAll());
        const QString count = dir.path() + "/checks.txt";
        ScopedEnv kitEnv("KVN_SETUP_KIT", QFile::encodeName(kit));
        ScopedEnv countEnv("KVN_TEST_COUNT_FILE", QFile::encodeName(count));
        // Starts from the Linux table on whatever system the test runs and narrows it to one
        // Python. "true" exits with success at once, so the probe passes without depending on
        // installed tools.
        PlatformTable table = linuxPlatformTable();
        table.probeProgram = QStandardPaths::findExecutable("true");
        table.probeArgs = {};
        table.pythonCandidates = {python};
        table.systemPython = python;
        ScopedPlatform platform(table);
        // The script adds one line per check, so the newlines are the count. A file not yet
        // written counts as 0.
        auto checks = [&] {
            QFile f(count);
            return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
        };
        // Stands in for the fixture's settle() inside this test. The order matters: the check ends
        // first, then the pool's tasks, and then the events through which they report to the main
        // thread are delivered.
        auto settle = [&] {
            QTRY_VERIFY_WITH_TIMEOUT(!m_model->checking(), 20000);
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
        };

        m_model->setAccepted(true);
        QTest::mouseClick(m_view->navBar()->continueButton(), Qt::LeftButton);
        QCOMPARE(m_model->step(), Step::prereqs);
        // Continue started one; the page, arriving with the list still empty, another, which
        // ends the first: that one may be gone before it counted itself.
        settle();
        // Kept as the starting point, since either number is right. The counts below are compared
        // relative to it.
        const int first = checks();
        QVERIFY2(first == 1 || first == 2, qPrintable(QString::number(first)));
        QCOMPARE(m_model->prereqs().size(), 1);
        QVERIFY(m_model->prereqsOK());

        // Back from Game files: the list is there, so no check starts.
        QTest::mouseClick(m_view->navBar()->continueButton(), Qt::LeftButton);
        QCOMPARE(m_model->step(), Step::files);
        QTest::mouseClick(m_view->navBar()->backButton(), Qt::LeftButton);
        QCOMPARE(m_model->step(), Step::prereqs);
        settle();
        QCOMPARE(checks(), first);

        // Back to Welcome and Continue again: that press checks once more, the page does not.
        QTest::mouseClick(m_view->navBar()->backButton(), Qt::LeftButton);
        // Continue on Welcome starts a check each time it is pressed. The page adds none now,
        // because its list is already filled, so the total grows by exactly one.
        QTest::mouseClick(m_view->navBar()->continueButton(), Qt::LeftButton);
        settle();
        QCOMPARE(checks(), first + 1);
    }

    void sidebarMarkers_data() {
        QTest::addColumn<int>("step");
        // One row for each step, named by its title. Qt Test copies the name, so the temporary
        // string may go at the end of the statement.
        for (int s = 0; s <= 5; ++s) QTest::newRow(qPrintable(stepTitle(*stepFromRaw(s)))) << s;
    }
    void sidebarMarkers() {
        QFETCH(int, step);
        m_model->setStep(*stepFromRaw(step));
        for (const Step s : allSteps) {
            StepMarker* marker = m_view->sidebar()->marker(s);
            // With step 2 current, steps 0 and 1 are passed and 3 to 5 are ahead.
            const QString expected = rawValue(s) < step    ? "passed"
                                     : rawValue(s) == step ? "current"
                                                           : "ahead";
            QCOMPARE(marker->property("kind").toString(), expected);
            const QColor label =
                m_view->sidebar()->stepLabel(s)->palette().color(QPalette::WindowText);
            // The current step alone has a fully white label; passed and coming steps share the
            // fainter one and differ by their markers.
            QCOMPARE(label, rawValue(s) == step ? Theme::white() : Theme::white(0.6));
            // The drawn circle: accent, white or faint white at its centre-left (no glyph).
            QImage img(marker->size(), QImage::Format_ARGB32);
            img.fill(Qt::transparent);
            marker->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
            // Three pixels in from the left in a marker 22 wide, at half height: inside the circle
            // but left of the number or tick at its centre.
            const QColor px = img.pixelColor(3 * img.width() / 22, img.height() / 2);
            if (expected == "passed") QCOMPARE(px.rgb(), Theme::accent().rgb());
            if (expected == "current") QCOMPARE(px.rgb(), QColor(Qt::white).rgb());
            // Alpha is stored in 8 bits, so 0.18 comes back as 46 / 255 = 0.1804; the tolerance
            // allows for such rounding.
            if (expected == "ahead") QVERIFY(qAbs(px.alphaF() - 0.18) < 0.02);
        }
    }

    void frameGeometryAtMinimumSize() {
        m_view->resize(400, 300);  // smaller than allowed
        QCOMPARE(m_view->minimumSize(), QSize(900, 620));
        m_view->resize(900, 620);
        QVERIFY(settle());
        QCOMPARE(m_view->sidebar()->geometry(), QRect(0, 0, 200, 620));
        // The panel meets the sidebar and keeps 22 at the top, right and bottom.
        QCOMPARE(m_view->panel()->geometry(), QRect(200, 22, 900 - 200 - 22, 620 - 44));
        // A second size shows where extra space goes: the sidebar stays 200 wide and the panel
        // takes all the rest.
        m_view->resize(1400, 900);
        QVERIFY(settle());
        QCOMPARE(m_view->sidebar()->width(), 200);
        QCOMPARE(m_view->panel()->geometry(), QRect(200, 22, 1400 - 222, 900 - 44));
        // The page and the bar sit 28 inside the panel.
        const QRect page = m_view->currentPage()->geometry();
        QCOMPARE(m_view->currentPage()->mapTo(m_view->panel(), QPoint(0, 0)), QPoint(28, 28));
        QCOMPARE(page.width(), m_view->panel()->width() - 56);
    }

    void pageFollowsStepAndIsRebuiltOnlyOnChange() {
        m_model->setStep(Step::files);
        // A QPointer turns null when its object is deleted, so the end of the old page can be
        // watched without holding a dangling pointer.
        QPointer<QWidget> page = m_view->currentPage();
        QCOMPARE(page->metaObject()->className(), "kvn::FilesPage");
        m_model->setStep(Step::files);  // an unchanged assignment keeps the page
        QCOMPARE(m_view->currentPage(), page.data());
        m_model->setStep(Step::done);
        QCOMPARE(m_view->currentPage()->metaObject()->className(), "kvn::DonePage");
        // Waited for, since the old page may be deleted by a later event and not during the change
        // of step.
        QTRY_VERIFY(page.isNull());  // the old page goes
    }

    void sidebarVersionAndIcon() {
        // The text is made from the application's version at each call, so changing the version
        // between the calls is enough. An empty version gives "vdev".
        QCoreApplication::setApplicationVersion("1.2.3");
        QCOMPARE(Sidebar::versionText(), QString("v1.2.3"));
        QCoreApplication::setApplicationVersion(QString());
        QCOMPARE(Sidebar::versionText(), QString("vdev"));
        // The empty kit has no icon: the names stand at the left edge.
        QTRY_VERIFY(!m_view->sidebar()->waitingForIcon());
        QVERIFY(!m_view->sidebar()->hasIcon());

        QTemporaryDir kit;
        QDir().mkpath(kit.path() + "/assets/launcher");
        // Twice as wide as high, so that stretching to a square can be told from scaling with the
        // aspect kept.
        QImage icon(64, 32, QImage::Format_RGB32);
        icon.fill(Qt::red);
        QVERIFY(icon.save(kit.path() + "/assets/launcher/Korvane.png"));
        // Set before the sidebar is made, because the constructor already asks for the icon.
        ScopedEnv env("KVN_SETUP_KIT", kit.path().toUtf8());
        Sidebar withIcon(m_model.get());
        QTRY_VERIFY(withIcon.hasIcon());
        withIcon.resize(200, 620);
        const QImage shot = withIcon.grab().toImage();
        // Stretched to 42 by 42 (aspect not kept) from (24, 34), corners clipped.
        QCOMPARE(shot.pixelColor(24 + 21, 34 + 21).rgb(), QColor(Qt::red).rgb());
        QCOMPARE(shot.pixelColor(24 + 21, 34 + 40).rgb(), QColor(Qt::red).rgb());
        QVERIFY(shot.pixelColor(24, 34).rgb() != QColor(Qt::red).rgb());
    }

    void preloadedImagesAreHandedOutOnce() {
        QTemporaryDir dir;
        const QString path = dir.filePath("icon.png");
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(path));
        // Each image arrives as an event of its taker, once decoded.
        const auto taken = [](const QString& file) {
            QObject taker;
            std::optional<QImage> got;
            ImagePreload::take(file, false, &taker, [&](const QImage& i) { got = i; });
            (void)QTest::qWaitFor([&] { return got.has_value(); }, 30000);
            return got;
        };
        // Started twice for one path on purpose. If the second call left another copy behind, the
        // take after the file has turned blue would still be given red.
        ImagePreload::start(path, false);
        ImagePreload::start(path, false);
        const auto first = taken(path);
        QVERIFY(first);
        QCOMPARE(first->pixelColor(0, 0), QColor(Qt::red));
        // Taken once: a changed file shows at the next reading.
        image.fill(Qt::blue);
        QVERIFY(image.save(path));
        const auto second = taken(path);
        QVERIFY(second);
        QCOMPARE(second->pixelColor(0, 0), QColor(Qt::blue));
        // Missing files give null images, preloaded or not.
        ImagePreload::start(dir.filePath("missing.png"), false);
        // The first round takes the preloaded result, the second finds nothing prepared and reads
        // the file itself. Both must answer, and with a null image.
        for (int i = 0; i < 2; ++i) {
            const auto missing = taken(dir.filePath("missing.png"));
            QVERIFY(missing);
            QVERIFY(missing->isNull());
        }
    }

    // The main thread never waits for an image: a sidebar (and its window) is built while the
    // decoding is held up, and its icon comes once the decoding goes on. A taker destroyed
    // first is handed nothing.
    void iconArrivesWithoutWaiting() {
        QTemporaryDir kit;
        QDir().mkpath(kit.path() + "/assets/launcher");
        QImage icon(16, 16, QImage::Format_RGB32);
        icon.fill(Qt::red);
        QVERIFY(icon.save(kit.path() + "/assets/launcher/Korvane.png"));
        ScopedEnv env("KVN_SETUP_KIT", kit.path().toUtf8());
        // The worker waits on a shared future of this promise. Should a check fail and end the
        // test early, destroying the promise makes the future ready too and frees the worker.
        auto go = std::make_shared<std::promise<void>>();
        // Queued before any sidebar is made, so that the decoding they ask for is held up behind
        // it.
        Pool::queue([held = go->get_future().share()] {
            held.wait_for(std::chrono::seconds(60));  // bounded, should the test fail first
        });
        // Made first, so that its request is already waiting when it is destroyed.
        auto gone = std::make_unique<Sidebar>(m_model.get());
        Sidebar sidebar(m_model.get());
        sidebar.resize(200, 620);
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
        QVERIFY(sidebar.waitingForIcon());
        QVERIFY(!sidebar.hasIcon());
        // Attached while the worker is still held, so the signal cannot be sent before anyone
        // counts it.
        QSignalSpy arrived(&sidebar, &Sidebar::iconArrived);
        // Destroyed before the worker is let go. In the other order the icon could arrive while
        // this sidebar still lived, and the case of a vanished taker would not be tried.
        gone.reset();
        go->set_value();
        QTRY_VERIFY(!sidebar.waitingForIcon());
        QCOMPARE(arrived.count(), 1);
        // Added to the shown column at once, where an icon there from the start would be.
        QCOMPARE(sidebar.grab().toImage().pixelColor(24 + 21, 34 + 21).rgb(),
                 QColor(Qt::red).rgb());
    }

    // Right to left (-reverse): the frame is the mirror image of left to right, margins
    // included (the panel's 22 on the outer side, the page's 28, the sidebar's 24 on the side
    // where its rows start, the scroll-bar gutter at the trailing side); headings start at the
    // right; the build log and the paths keep reading left to right.
    // The window's own buttons where the layout puts them, seen from the left edge: the same
    // sides and order in a right-to-left language; buttons the layout leaves out are gone.
    void windowButtonsFollowTheLayout_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("layout");  // empty: the table's own
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<QString>("left");  // c close, n minimise, x maximise
        QTest::addColumn<QString>("right");
        QTest::addColumn<int>("size");
        QTest::newRow("linux, its own") << "linux"
                                        << "" << false << ""
                                        << "nxc" << 20;
        QTest::newRow("linux, right to left") << "linux"
                                              << "" << true << ""
                                              << "nxc" << 20;
        QTest::newRow("the desktop's default") << "linux"
                                               << "appmenu:close" << false << ""
                                               << "c" << 20;
        // Right to left is switched on here, and the buttons still stay at the left in the order
        // given.
        QTest::newRow("the desktop's, at the left") << "linux"
                                                    << "close,maximize,minimize:" << true << "cxn"
                                                    << "" << 20;
        QTest::newRow("split") << "linux"
                               << "minimize:close" << false << "n"
                               << "c" << 20;
        // The one name given is none of the three buttons, so nothing usable is left and the
        // platform's own layout applies.
        QTest::newRow("nothing usable: its own") << "linux"
                                                 << "appmenu:" << false << ""
                                                 << "nxc" << 20;
        QTest::newRow("macos circles") << "macos"
                                       << "" << false << "cnx"
                                       << "" << 14;
        QTest::newRow("macos, right to left") << "macos"
                                              << "" << true << "cnx"
                                              << "" << 14;
    }
    void windowButtonsFollowTheLayout() {
        QFETCH(QString, table);
        QFETCH(QString, layout);
        QFETCH(bool, rightToLeft);
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(int, size);
        // In place before the window is made, so that the title strip is built from the row's
        // platform table.
        ScopedPlatform scoped(table == "macos" ? macPlatformTable() : linuxPlatformTable());
        // The second argument asks for the frameless window, which draws its own title strip.
        MainWindow window(m_model.get(), true);
        window.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TitleStrip* strip = window.titleStrip();
        // A layout that parses to nothing is replaced by the platform's own. That fallback is
        // worked out in either case, so the platform's own string has to be one that parses.
        if (!layout.isEmpty())
            strip->setButtonLayout(parseButtonLayout(layout).value_or(
                *parseButtonLayout(platform().windowButtonLayout)));
        QString seenLeft, seenRight;
        QList<std::pair<int, QChar>> seen;
        for (const auto& [role, letter] : {std::pair{WindowButton::Role::close, QChar('c')},
                                           {WindowButton::Role::minimise, QChar('n')},
                                           {WindowButton::Role::maximise, QChar('x')}}) {
            WindowButton* b = strip->button(role);
            // No button for a role means the layout leaves it out. It is skipped and then missing
            // from the strings compared below.
            if (!b) continue;
            QVERIFY(b->isVisible());
            QCOMPARE(b->size(), QSize(size, size));
            QVERIFY(strip->rect().contains(b->geometry()));
            // Stores the centre in the strip's coordinates, so the order found is the one on
            // screen and not the one in which the roles are listed.
            seen.append({b->geometry().center().x(), letter});
        }
        // Sorts by position, after which adding the letters one by one spells each side from left
        // to right. The middle of the strip decides which side a button belongs to.
        std::sort(seen.begin(), seen.end());
        for (const auto& [x, letter] : seen)
            (x < strip->width() / 2 ? seenLeft : seenRight) += letter;
        QCOMPARE(seenLeft, left);
        QCOMPARE(seenRight, right);
        // Each side keeps to its edge.
        if (!left.isEmpty()) QVERIFY(seen.first().first < 40);
        if (!right.isEmpty()) QVERIFY(seen.last().first > strip->width() - 40);
    }

    // A right click on the strip: the window's own menu where the system shows none, its
    // entries as the window's state allows, each doing what it says.
    void rightClickOpensTheWindowMenu() {
        ScopedPlatform scoped(linuxPlatformTable());
        MainWindow window(m_model.get(), true);
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int closing = 0;
        // Counts the requests to close, so the Close entry can be tried without a handler that
        // ends anything.
        connect(&window, &MainWindow::closeRequested, this, [&closing] { ++closing; });
        // The press alone opens the menu, without a release. The point is in the middle of the
        // strip, away from the buttons at its ends.
        QTest::mousePress(window.titleStrip(), Qt::RightButton, {}, QPoint(500, 10));
        QTRY_VERIFY(window.ownWindowMenu() && window.ownWindowMenu()->isVisible());
        QStringList entries;
        QList<bool> enabled;
        for (QAction* a : window.ownWindowMenu()->actions()) {
            // Separators have no text and would put the two lists out of step with the entries
            // expected.
            if (a->isSeparator()) continue;
            entries.append(a->text());
            enabled.append(a->isEnabled());
        }
        QCOMPARE(entries, (QStringList{"Restore", "Minimise", "Maximise", "Close"}));
        // The window is neither maximised nor minimised, so there is nothing to restore and the
        // other three are available.
        QCOMPARE(enabled, (QList<bool>{false, true, true, true}));
        // Close is the last action. Triggering it runs the connected lambda at once, so the count
        // can be read without waiting.
        window.ownWindowMenu()->actions().constLast()->trigger();
        QCOMPARE(closing, 1);
    }

    void rightToLeftMirrorsTheFrame() {
        m_model->setStep(Step::files);
        m_view->setLayoutDirection(Qt::RightToLeft);
        m_view->resize(1000, 700);
        QVERIFY(settle());
        // In a view 1000 wide the sidebar starts at 1000 - 200 = 800. The panel begins at 22 and
        // is 778 wide, so it ends at 800 and meets the sidebar there.
        QCOMPARE(m_view->sidebar()->geometry(), QRect(800, 0, 200, 700));
        QCOMPARE(m_view->panel()->geometry(), QRect(22, 22, 1000 - 222, 700 - 44));
        QWidget* page = m_view->currentPage();
        QWidget* panel = m_view->panel();
        // Measured at the page's top right corner, which is where the 28-pixel margin counts when
        // the layout is mirrored.
        QCOMPARE(page->mapTo(panel, QPoint(page->width(), 0)), QPoint(panel->width() - 28, 28));
        QCOMPARE(page->width(), panel->width() - 56);
        NavBar* nav = m_view->navBar();
        // Back moves to the right end of the bar and Continue to the left, each 28 inside the
        // panel.
        QCOMPARE(nav->backButton()->mapTo(panel, QPoint(nav->backButton()->width(), 0)).x(),
                 panel->width() - 28);
        QCOMPARE(nav->continueButton()->mapTo(panel, QPoint(0, 0)).x(), 28);
        const StepMarker* marker = m_view->sidebar()->marker(Step::welcome);
        QCOMPARE(marker->mapTo(m_view->sidebar(), QPoint(marker->width(), 0)).x(), 200 - 24);
        QLabel* heading = nullptr;
        for (QLabel* l : page->findChildren<QLabel*>())
            if (l->text() == QLatin1String("Your game files")) heading = l;
        QVERIFY(heading);
        QVERIFY(heading->alignment() & Qt::AlignRight);
        QVERIFY(m_view->sidebar()->stepLabel(Step::files)->alignment() & Qt::AlignRight);

        // Back to left to right, all of it comes back.
        m_view->setLayoutDirection(Qt::LeftToRight);
        // The page and heading found earlier are used again below, so changing the direction has
        // to rearrange the page and not rebuild it.
        QVERIFY(settle());
        QCOMPARE(m_view->sidebar()->geometry(), QRect(0, 0, 200, 700));
        QCOMPARE(page->mapTo(panel, QPoint(0, 0)), QPoint(28, 28));
        QVERIFY(heading->alignment() & Qt::AlignLeft);

        m_model->setStep(Step::build);
        m_view->setLayoutDirection(Qt::RightToLeft);
        QVERIFY(settle());
        auto* log = m_view->currentPage()->findChild<LogView*>();
        QVERIFY(log);
        // The view around it is right to left at this point, so the log must set its own
        // direction; the viewport, a separate widget that does the drawing, is checked as well.
        QCOMPARE(log->layoutDirection(), Qt::LeftToRight);
        QCOMPARE(log->viewport()->layoutDirection(), Qt::LeftToRight);
        // The very pixels of the log left to right, compiler lines and paths alike, also
        // when the whole application is right to left (as with -reverse).
        m_model->append("broken.c:4:20: error: 'missing_name' undeclared");
        m_model->append("/tmp/build/prod.keys");
        // Appended lines reach the log a little later. The reference image must not be taken
        // before they are drawn.
        QTRY_VERIFY(!log->lines()->hasPending());
        QVERIFY(settle());
        const QImage ltr = log->grab().toImage();
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        // The direction is set for the whole application, so it is put back even when the
        // comparison below fails and returns early.
        auto restore = qScopeGuard([] { QGuiApplication::setLayoutDirection(Qt::LeftToRight); });
        // Waited for rather than compared once: a repaint in between (the caret's blink) may
        // be drawn in either grab.
        QTRY_VERIFY_WITH_TIMEOUT(log->grab().toImage() == ltr, 5000);
    }

    // A path drawn in a right-to-left layout reads as it does left to right ("/tmp/a/b", not
    // "tmp/a/b/"), at the layout's start: the very pixels, moved to the right edge.
    void pathsReadLeftToRightInEveryLayout() {
        const QString path = QStringLiteral("/tmp/keys/prod.keys");
        const QFont font = Theme::system(12, QFont::Normal, true);
        // Draws one label without a window. The text direction stays left to right in both calls
        // and just the layout's direction changes, so any difference beyond a shift comes from the
        // layout.
        auto draw = [&](Qt::LayoutDirection layout) {
            ElidedLabel label(path, font, Qt::white);
            label.setTextDirection(Qt::LeftToRight);
            label.setLayoutDirection(layout);
            // 400 pixels are more than the path needs, so nothing is elided and the text has room
            // to move from one edge to the other.
            label.resize(400, QFontMetrics(font).height());
            QImage img(label.size(), QImage::Format_ARGB32);
            img.fill(Qt::black);
            label.render(&img);
            return img;
        };
        const QImage ltr = draw(Qt::LeftToRight), rtl = draw(Qt::RightToLeft);
        // Finds the first and last column with ink, white on black. Greys up to 40 are passed over
        // as the faint rim of smoothed glyphs. An image without ink gives the pair width and -1,
        // which fails the checks on the left edge.
        auto inkSpan = [](const QImage& img) {
            int left = img.width(), right = -1;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (qGray(img.pixel(x, y)) > 40) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            return std::pair{left, right};
        };
        const auto [l1, r1] = inkSpan(ltr);
        const auto [l2, r2] = inkSpan(rtl);
        QVERIFY(l1 < 5);        // left to right: at the left
        QVERIFY(r2 > 400 - 5);  // right to left: at the right
        // The same width of ink in both images; it also makes the column by column comparison
        // below line up.
        QCOMPARE(r2 - l2, r1 - l1);
        // The same glyphs in the same order: the ink of each column matches after the shift.
        int differing = 0;
        // Both images are read from their own first ink column, which takes out the shift. A
        // difference of up to 60 grey levels is let pass, since smoothing can vary with the
        // position.
        for (int x = 0; x <= r1 - l1; ++x)
            for (int y = 0; y < ltr.height(); ++y)
                if (qAbs(qGray(ltr.pixel(l1 + x, y)) - qGray(rtl.pixel(l2 + x, y))) > 60)
                    ++differing;
        // Allows 2 percent of the compared area: an ink span of 120 columns at a height of 15 may
        // differ in fewer than 120 * 15 / 50 = 36 pixels. Glyphs in another order would exceed
        // that by far.
        QVERIFY2(differing < (r1 - l1) * ltr.height() / 50, qPrintable(QString::number(differing)));
    }
};

// Provides main() with the application object that widgets need, and runs the slots. The generated
// .moc file is included after it because the Q_OBJECT class is declared in a source file, not in a
// header.
QTEST_MAIN(TestShellFrame)
#include "test_shell_frame.moc"
