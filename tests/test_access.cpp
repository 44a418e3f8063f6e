// The wizard as keyboard and screen reader users meet it: where the focus goes when a
// control is disabled, keys inside an open list or alert, the names and roles assistive
// tools read, and the actions they perform.
#include "core/model/model.h"
#include "gui/app/qt_desktop.h"
#include "gui/app/quit_guard.h"
#include "gui/pages/accessible_views.h"
#include "gui/pages/build_page.h"
#include "gui/pages/files_page.h"
#include "gui/pages/heading_label.h"
#include "gui/pages/log_view.h"
#include "gui/pages/options_page.h"
#include "gui/pages/page_title.h"
#include "gui/pages/stage_chips.h"
#include "gui/pages/welcome_page.h"
#include "gui/widgets/buttons.h"
#include "gui/window/content_view.h"
#include "gui/window/main_window.h"
#include "gui/window/nav_bar.h"
#include "gui/window/sidebar.h"
#include "support/test_support.h"
#include "test_window_support.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <optional>

using namespace kvn;
using namespace kvn::test;

namespace {

QAccessibleInterface* viewOf(QObject* o) { return QAccessible::queryAccessibleInterface(o); }

QString nameOf(QObject* o) {
    QAccessibleInterface* iface = viewOf(o);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// Every name under `root` in the tree that assistive tools walk, depth first.
void collectNames(QAccessibleInterface* root, QStringList* out) {
    if (!root) return;
    out->append(root->text(QAccessible::Name));
    for (int i = 0; i < root->childCount(); ++i) collectNames(root->child(i), out);
}

enum class Disable { welcomeContinueByReturn, continueByTheModel };

// Widgets of a layer above the registry, which registers its own views.
class Viewed : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};
class ViewedSubclass : public Viewed {
    Q_OBJECT
public:
    using Viewed::Viewed;
};
class ViewedCloser : public Viewed {
    Q_OBJECT
public:
    using Viewed::Viewed;
};

template <QAccessible::Role role>
QAccessibleInterface* viewWithRole(QWidget* w) {
    return new QAccessibleWidget(w, role);
}

}  // namespace

class TestAccess : public WindowTest {
    Q_OBJECT

private slots:
    void init() {
        openWindow();
        QVERIFY(showView({900, 620}));
    }
    void cleanup() { closeWindow(); }

    // --- Keyboard ------------------------------------------------------------------------

    // A control disabled while it has the focus keeps the focus at its place: the next key
    // never reaches a neighbour with another action, and the focus comes back to the
    // control when it is enabled again.
    void focusStaysWhereTheUserLeftIt_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("Return on Continue, Welcome") << int(Disable::welcomeContinueByReturn);
        QTest::newRow("Continue disabled by a change") << int(Disable::continueByTheModel);
    }
    void focusStaysWhereTheUserLeftIt() {
        QFETCH(int, how);
        NavBar* nav = m_view->navBar();
        QWidget* control = nullptr;
        Step stays = Step::welcome;
        std::optional<ScopedEnv> replyEnv;
        switch (Disable(how)) {
        case Disable::welcomeContinueByReturn: {
            // The check the press starts finds a required item missing: Continue on the next
            // page is disabled however soon its answer arrives.
            QFile tool(fixture("check_tool.py"));
            QVERIFY(tool.open(QIODevice::ReadOnly));
            writeScript(m_emptyKit->path() + "/tools/kvn_setup_cmd.py", tool.readAll());
            const QString reply = m_home->file(
                "reply.json", R"([{"id":"git","title":"Git","ok":false,"required":true,)"
                              R"("detail":"not found","fix":"apt install git"}])");
            replyEnv.emplace("KVN_TEST_REPLY_FILE", QFile::encodeName(reply));
            m_model->setAccepted(true);
            control = nav->continueButton();
            control->setFocus(Qt::TabFocusReason);
            QTest::keyClick(control, Qt::Key_Return);
            QTRY_COMPARE(m_model->step(), Step::prereqs);
            stays = Step::prereqs;
            break;
        }
        case Disable::continueByTheModel:
            m_model->setAccepted(true);
            m_model->setPrereqs({{"py", "Python", true, true, "", ""}});
            m_model->setNsp(m_home->file("g.nsp", "x"));
            m_model->setKeys(m_home->file("k.keys", "x"));
            m_model->setStep(Step::files);
            control = nav->continueButton();
            control->setFocus(Qt::TabFocusReason);
            m_model->setKeys(QString());
            stays = Step::files;
            break;
        }
        QVERIFY(!control->isEnabled());
        // A new page puts the focus at its start (its heading); on the same page it waits
        // in the window or on the control, never on a neighbour.
        const bool newPage = Disable(how) == Disable::welcomeContinueByReturn;
        QWidget* focus = m_view->focusWidget();
        QVERIFY2(newPage ? qobject_cast<HeadingLabel*>(focus) != nullptr
                         : focus == m_view.get() || focus == control,
                 qPrintable(focus ? focus->accessibleName() : QStringLiteral("no focus")));

        // The keys that pressed the control now do nothing (while it stays disabled: a
        // finished check may enable it, and the focus is then rightly back on it).
        for (const auto key : {Qt::Key_Space, Qt::Key_Return}) {
            if (control->isEnabled()) break;
            QTest::keyClick(m_view->focusWidget(), key);
            QTest::qWait(150);  // a key press clicks after a short animation
            QCOMPARE(m_model->step(), stays);
        }

        // Enabled again: the focus is back on it.
        if (Disable(how) == Disable::continueByTheModel)
            m_model->setKeys(m_home->file("k.keys", "x"));
        if (Disable(how) == Disable::welcomeContinueByReturn) {
            QTRY_VERIFY(!m_model->checking());
            m_model->setPrereqs({{"py", "Python", true, true, "", ""}});
        }
        QTRY_VERIFY(control->isEnabled());
        if (newPage)
            QVERIFY(qobject_cast<HeadingLabel*>(m_view->focusWidget()));
        else
            QTRY_COMPARE(m_view->focusWidget(), control);
        QVERIFY(m_view->heldFocusFor() == nullptr);
    }

    // Tab from the held place goes on to the control after it, Shift+Tab to the one before.
    void tabGoesOnFromTheDisabledControlsPlace() {
        m_model->setAccepted(true);
        m_model->setPrereqs({{"py", "Python", true, true, "", ""}});
        m_model->setNsp(m_home->file("g.nsp", "x"));
        m_model->setKeys(m_home->file("k.keys", "x"));
        m_model->setStep(Step::files);
        NavBar* nav = m_view->navBar();
        nav->continueButton()->setFocus(Qt::TabFocusReason);
        m_model->setKeys(QString());
        QCOMPARE(m_view->heldFocusFor(), nav->continueButton());
        QTest::keyClick(m_view.get(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(m_view->focusWidget(), nav->backButton());
        QVERIFY(m_view->heldFocusFor() == nullptr);
    }

    // Return and Escape in the open resolution list pick or close there, and go no further.
    void keysInAnOpenListActOnlyThere_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }
    void keysInAnOpenListActOnlyThere() {
        QFETCH(int, key);
        m_model->setAccepted(true);
        m_model->setPrereqs({{"py", "Python", true, true, "", ""}});
        m_model->setNsp(m_home->file("g.nsp", "x"));
        m_model->setKeys(m_home->file("k.keys", "x"));
        m_model->setOut(m_home->path() + "/out");
        m_model->setStep(Step::options);
        QVERIFY(m_view->navBar()->continueButton()->isEnabled());
        auto* picker = m_view->currentPage()->findChild<QComboBox*>();
        picker->setFocus(Qt::TabFocusReason);
        QTest::keyClick(picker, Qt::Key_Down, Qt::AltModifier);  // opens the list
        QAbstractItemView* list = picker->view();
        QTRY_VERIFY(list->isVisible());
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key(key));
        QTRY_VERIFY(!list->isVisible());
        QTest::qWait(50);
        QCOMPARE(m_model->step(), Step::options);
        if (key == Qt::Key_Return)
            QCOMPARE(m_model->renderRes(), QStringLiteral("1920x1080"));
        else
            QCOMPARE(m_model->renderRes(), QString());
        // Closed, the keys mean the window's again.
        QTest::keyClick(m_view.get(), Qt::Key_Escape);
        QCOMPARE(m_model->step(), Step::files);
    }

    // Escape answers an alert with its cancelling button, which the callers name.
    void escapeAnswersAnAlertWithItsCancellingButton_data() {
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("cancelIndex");
        QTest::newRow("install") << QStringList{"Open Terminal", "Copy Command", "Cancel"} << 2;
        QTest::newRow("quit") << QStringList{"Keep Building", "Stop and Quit"} << 0;
    }
    void escapeAnswersAnAlertWithItsCancellingButton() {
        QFETCH(QStringList, buttons);
        QFETCH(int, cancelIndex);
        QtDesktop desktop;
        // Escape once the alert is up; should it stay up, another button ends it (the
        // timer goes with the box).
        const QString cancel = buttons.at(cancelIndex);
        QTimer::singleShot(0, this, [cancel] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            QTest::keyClick(box, Qt::Key_Escape);
            QTimer::singleShot(200, box, [box, cancel] {
                for (QAbstractButton* b : box->buttons())
                    if (b->text() != cancel) return b->click();
            });
        });
        const int answer = desktop.alert("Message", "Informative", buttons, cancelIndex);
        QCOMPARE(answer, cancelIndex);
    }

    void theCallersNameTheirCancellingButton() {
        // The install alert: Escape is Cancel, and nothing is opened or copied.
        m_desktop->alertAnswers.push_back(FakeDesktop::kEscape);
        m_model->install({"git", "Git", false, true, "not found", "apt install git"});
        QCOMPARE(m_desktop->alerts.size(), 1);
        QCOMPARE(m_desktop->alerts[0].cancelIndex, 2);
        QCOMPARE(m_desktop->alerts[0].buttons.at(2), "Cancel");
        QVERIFY(m_desktop->terminalScripts.isEmpty());
        QVERIFY(m_desktop->clipboard.isEmpty());

        // The quit alert: Escape keeps building.
        const pid_t before = currentBuildPID();
        setCurrentBuildPID(999999);
        m_desktop->alertAnswers.push_back(FakeDesktop::kEscape);
        const bool quits = QuitGuard(m_desktop.get()).confirmQuit();
        setCurrentBuildPID(before);
        QVERIFY(!quits);
        QCOMPARE(m_desktop->alerts.size(), 2);
        QCOMPARE(m_desktop->alerts[1].cancelIndex, 0);
        QCOMPARE(m_desktop->alerts[1].buttons.at(0), "Keep Building");
    }

    // --- What assistive tools read and do ------------------------------------------------

    void toggleActionAcceptsAndUnlocksContinue() {
        auto* box = m_view->currentPage()->findChild<QCheckBox*>();
        QAccessibleActionInterface* actions = viewOf(box)->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        actions->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(m_model->accepted());
        QVERIFY(m_view->navBar()->continueButton()->isEnabled());
        actions->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(!m_model->accepted());
        QVERIFY(!m_view->navBar()->continueButton()->isEnabled());
        // The model's own change shows and writes nothing back.
        m_model->setAccepted(true);
        QVERIFY(box->isChecked());
    }

    // Names say what a button is for, and drawing the button does not undo them.
    void namesSayWhatAControlIsFor_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("prereqs") << int(Step::prereqs) << QStringList{"Install Git", "Check again"};
        QTest::newRow("files") << int(Step::files)
                               << QStringList{"Choose Ember Lattice 1.0.0 (.nsp) file",
                                              "Choose Keys file", "Choose Title keys file",
                                              "Clear Title keys file",
                                              "Choose Shared fonts folder"};
        QTest::newRow("options") << int(Step::options)
                                 << QStringList{"Choose Build folder", "Use default"};
    }
    void namesSayWhatAControlIsFor() {
        QFETCH(int, step);
        QFETCH(QStringList, names);
        m_model->setAccepted(true);
        m_model->setPrereqs({{"git", "Git", false, true, "not found", "fix"}});
        m_model->setTitleKeys(m_home->file("t.keys", "x"));
        m_model->setStep(Step(step));
        QWidget* page = m_view->currentPage();
        m_view->grab();  // every button drawn
        QStringList seen;
        for (QPushButton* b : page->findChildren<QPushButton*>()) {
            if (b->isHidden()) continue;
            QVERIFY2(!seen.contains(b->accessibleName()), qPrintable(b->accessibleName()));
            seen.append(b->accessibleName());
            QCOMPARE(nameOf(b), b->accessibleName());
        }
        for (const QString& name : names)
            QVERIFY2(seen.contains(name), qPrintable(seen.join(", ")));
    }

    // Ctrl+F opens the log's find bar wherever the focus is in the window while the Build
    // page shows: also on Back, or on the window itself (where it waits while the focused
    // control is disabled, and where it is when the window opens on this page).
    void findOpensFromAnywhereOnTheBuildPage_data() {
        QTest::addColumn<bool>("onBack");
        QTest::newRow("focus on Back") << true;
        QTest::newRow("focus on the window") << false;
    }
    void findOpensFromAnywhereOnTheBuildPage() {
        QFETCH(bool, onBack);
        m_model->setStep(Step::build);
        auto* page = qobject_cast<BuildPage*>(m_view->currentPage());
        QApplication::setActiveWindow(m_view.get());
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        QWidget* focus = onBack ? static_cast<QWidget*>(m_view->navBar()->backButton())
                                : static_cast<QWidget*>(m_view.get());
        focus->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), focus);
        QTest::keySequence(focus, QKeySequence::Find);
        LogFindBar* bar = page->logView()->findBar();
        QVERIFY(bar->isVisible());
        QTRY_VERIFY(bar->field()->hasFocus());
    }

    void stageChipsAreItemsWithTheirState() {
        m_model->setStep(Step::build);
        auto* chips = m_view->currentPage()->findChild<StageChips*>();
        QAccessibleInterface* list = viewOf(chips);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->childCount(), 13);
        m_model->setState(BuildState::running());
        m_model->setStagesDone({"preflight", "workspace"});
        m_model->setStageName("upstream");
        const QStringList expected{"done", "done", "current", "ahead"};
        for (int i = 0; i < expected.size(); ++i) {
            QAccessibleInterface* item = list->child(i);
            QCOMPARE(item->role(), QAccessible::ListItem);
            QCOMPARE(item->text(QAccessible::Name), StageChips::names().at(i));
            QCOMPARE(item->text(QAccessible::Description), expected.at(i));
            QCOMPARE(item->parent(), list);
            QCOMPARE(list->indexOfChild(item), i);
        }
        QCOMPARE(list->child(12)->text(QAccessible::Description), QStringLiteral("ahead"));
    }

    void pageTitlesAreHeadings_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("title");
        QTest::newRow("welcome") << int(Step::welcome) << "Welcome to Korvane";
        QTest::newRow("prereqs") << int(Step::prereqs) << "Prerequisites";
        QTest::newRow("build") << int(Step::build) << "Build";
    }
    void pageTitlesAreHeadings() {
        QFETCH(int, step);
        QFETCH(QString, title);
        m_model->setPrereqs({{"py", "Python", true, true, "", ""}});
        m_model->setStep(Step(step));
        auto* heading = m_view->currentPage()->findChild<PageTitle*>();
        QList<QAccessibleInterface*> headings;
        for (QLabel* l : heading->findChildren<QLabel*>())
            if (viewOf(l)->role() == QAccessible::Heading) headings.append(viewOf(l));
        QCOMPARE(headings.size(), 1);
        QCOMPARE(headings.first()->text(QAccessible::Name), title);
    }

    void sidebarStepsSayDoneAndCurrent() {
        m_model->setStep(Step::files);
        Sidebar* bar = m_view->sidebar();
        const QStringList expected{"done", "done", "current", "ahead", "ahead", "ahead"};
        for (int i = 0; i < expected.size(); ++i) {
            QAccessibleInterface* step = viewOf(bar->stepLabel(Step(i)));
            QCOMPARE(step->text(QAccessible::Description), expected.at(i));
        }
        // The markers that show the same are not listed.
        QAccessibleInterface* view = viewOf(bar);
        for (int i = 0; i < view->childCount(); ++i)
            QVERIFY(!qobject_cast<StepMarker*>(view->child(i)->object()));
    }

    void decorativeSymbolsAreLeftOut() {
        QStringList names;
        collectNames(viewOf(m_view->currentPage()), &names);
        for (const char* symbol : {"shippingbox", "opticaldisc", "lock.shield", "clock"})
            QVERIFY2(!names.contains(QLatin1String(symbol)), qPrintable(names.join(" | ")));
        QVERIFY(names.contains(QStringLiteral("Welcome to Korvane")));
    }

    void resolutionPickerIsLabelled() {
        m_model->setStep(Step::options);
        auto* picker = m_view->currentPage()->findChild<QComboBox*>();
        QAccessibleInterface* view = viewOf(picker);
        const auto labels = view->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().first->text(QAccessible::Name),
                 QStringLiteral("Render resolution"));
    }

    // The status line changes once per stage, straight to the right text: a screen reader
    // that reads every change does not first read the new number with the old name.
    void statusLineChangesOncePerStage() {
        m_model->setStep(Step::build);
        m_model->setState(BuildState::running());
        m_model->setStageIndex(1);
        m_model->setStageName("preflight");
        QCoreApplication::processEvents();
        auto* page = qobject_cast<BuildPage*>(m_view->currentPage());
        QLabel* status = nullptr;
        for (QLabel* l : page->heading()->findChildren<QLabel*>())
            if (l->text() == "Stage 1 of 13: preflight") status = l;
        QVERIFY(status);
        // What the line says after each of the model's two notifications (this connection
        // runs after the page's own).
        QStringList seen;
        auto record = [&] { seen.append(status->text()); };
        connect(m_model.get(), &Model::stageIndexChanged, status, record);
        connect(m_model.get(), &Model::stageNameChanged, status, record);
        m_model->setStageIndex(2);
        m_model->setStageName("workspace");
        QCoreApplication::processEvents();
        QCOMPARE(status->text(), QStringLiteral("Stage 2 of 13: workspace"));
        QCOMPARE(seen, (QStringList{"Stage 1 of 13: preflight", "Stage 2 of 13: workspace"}));
    }

    void windowButtonsArePressable_data() {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        QTest::newRow("close") << int(WindowButton::Role::close) << "Close";
        QTest::newRow("minimise") << int(WindowButton::Role::minimise) << "Minimise";
        QTest::newRow("maximise") << int(WindowButton::Role::maximise) << "Maximise";
    }
    void windowButtonsArePressable() {
        QFETCH(int, role);
        QFETCH(QString, name);
        MainWindow window(m_model.get(), true);
        WindowButton* button = window.titleStrip()->button(WindowButton::Role(role));
        QAccessibleInterface* view = viewOf(button);
        QCOMPARE(view->role(), QAccessible::Button);
        QCOMPARE(view->text(QAccessible::Name), name);
        QAccessibleActionInterface* actions = view->actionInterface();
        QVERIFY(actions);
        QCOMPARE(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        QSignalSpy pressed(button, &WindowButton::clicked);
        actions->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(pressed.size(), 1);
    }

    // The views a layer registers reach its class and subclasses; a closer class's own view
    // and the first registration hold; a marked widget gets the marked view where its class
    // has none.
    void registeredViewsReachTheirWidgets_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<int>("role");
        QTest::newRow("registered") << "viewed" << false << int(QAccessible::Graphic);
        QTest::newRow("subclass") << "subclass" << false << int(QAccessible::Graphic);
        QTest::newRow("closer class") << "closer" << false << int(QAccessible::Chart);
        QTest::newRow("marked") << "plain" << true << int(QAccessible::Animation);
        QTest::newRow("class before mark") << "viewed" << true << int(QAccessible::Graphic);
        QTest::newRow("neither") << "plain" << false << int(QAccessible::Client);
    }
    void registeredViewsReachTheirWidgets() {
        QFETCH(QString, kind);
        QFETCH(bool, marked);
        QFETCH(int, role);
        registerAccessibleView<Viewed>(viewWithRole<QAccessible::Graphic>);
        registerAccessibleView<Viewed>(viewWithRole<QAccessible::Sound>);  // a second time
        registerAccessibleView<ViewedCloser>(viewWithRole<QAccessible::Chart>);
        registerAccessibleViewByProperty("kvnTestMarked", viewWithRole<QAccessible::Animation>);
        std::unique_ptr<QWidget> w;
        if (kind == "viewed")
            w = std::make_unique<Viewed>();
        else if (kind == "subclass")
            w = std::make_unique<ViewedSubclass>();
        else if (kind == "closer")
            w = std::make_unique<ViewedCloser>();
        else
            w = std::make_unique<QWidget>();
        w->setProperty("kvnTestMarked", marked);
        QCOMPARE(int(viewOf(w.get())->role()), role);
    }
};

QTEST_MAIN(TestAccess)
#include "test_access.moc"
