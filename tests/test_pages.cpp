/*
 * Builds the setup pages over a staged model and checks what they show and what clicks and keys do
 * to that model. Data runs both ways: tests set values on the model and read the widgets, or work
 * the widgets and read the model, the stored settings and the fake desktop's record of panels,
 * clipboard and revealed folders. Tests create their own fixture and then the page on its model,
 * so the page is destroyed first. Many compare widgets without putting the page on screen; those
 * that send clicks or keys or measure text show it first.
 */
#include "core/model/paths.h"
#include "gui/pages/bullet.h"
#include "gui/pages/done_page.h"
#include "gui/pages/files_page.h"
#include "gui/pages/options_page.h"
#include "gui/pages/page_title.h"
#include "gui/pages/path_row.h"
#include "gui/pages/prereq_page.h"
#include "gui/pages/welcome_page.h"
#include "gui/widgets/elided_label.h"
#include "gui/widgets/symbol_view.h"
#include "gui/widgets/symbols.h"
#include "gui/widgets/theme.h"
#include "test_pages_support.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

using namespace kvn;
using namespace kvn::test;

namespace {

// Waits until the window is exposed, since clicks, focus and text widths need a page that is laid
// out. QVERIFY returns from this helper only: a timeout is recorded as a failure, but the calling
// test runs on.
void showPage(QWidget& page, int width = 680, int height = 560) {
    page.resize(width, height);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
}

// Asks isHidden() and not isVisible(): a child of a page that is not yet on screen is not visible,
// but it counts as hidden only when the page hides it. Tests can therefore ask before showing the
// page. A null widget counts as not shown.
bool shown(const QWidget* w) { return w && !w->isHidden(); }

// Whether a button shows the keyboard's focus ring (drawn in the accent colour).
bool showsAccentRing(QWidget* button) {
    // Renders the button as it would paint itself now, so focus has to be set before the call.
    const QImage image = button->grab().toImage();
    const QColor accent = Theme::accent();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // One matching pixel is enough. Each channel must lie less than 24 from the accent,
            // which leaves room for blended edges: a channel of 100 accepts 77 to 123.
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - accent.red()) < 24 && qAbs(c.green() - accent.green()) < 24 &&
                qAbs(c.blue() - accent.blue()) < 24)
                return true;
        }
    return false;
}

// The title and the fix text derive from the id, so "a" gives "a title" and "fix a". The two flags
// stand in the order present, then required, which is easy to swap at a call.
Prereq record(const QString& id, bool ok, bool required, const QString& detail = QString()) {
    return {id, id + " title", ok, required, detail, QStringLiteral("fix ") + id};
}

// Whether Model::refresh() reports through `checking`: the arrival test sees the page's
// check by that report.
bool refreshReports() {
    // A fixture of its own keeps this trial check away from the caller's model. The count is read
    // without turning the event loop, so only a signal sent from within refresh() counts.
    PageFixture f;
    QSignalSpy spy(&f.model, &Model::checkingChanged);
    f.model.refresh();
    return spy.count() > 0;
}

}  // namespace

class TestPages : public QObject {
    Q_OBJECT

private slots:
    // --- Welcome -------------------------------------------------------------------------

    void welcomeAcknowledgementIsBoundBothWays() {
        PageFixture f;
        WelcomePage page(&f.model);
        showPage(page);
        // Both sides must start unticked, because each click below is judged as a change from the
        // state before it.
        QCheckBox* box = page.acknowledgement();
        QVERIFY(!box->isChecked());
        QVERIFY(!f.model.accepted());

        // The indicator toggles it.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(7, box->height() / 2));
        QVERIFY(f.model.accepted());
        // So does the label text, far from the box.
        QTest::mouseClick(box, Qt::LeftButton, {},
                          QPoint(box->sizeHint().width() - 30, box->height() / 2));
        QVERIFY(!f.model.accepted());
        QVERIFY(!box->isChecked());

        // The model's value is what shows, also when it changes elsewhere.
        f.model.setAccepted(true);
        // This is the way back from model to box; the clicks above covered the way from box to
        // model.
        QVERIFY(box->isChecked());
        QCOMPARE(
            box->text(),
            QStringLiteral("I own the game and will use my own legally obtained dump and keys."));
    }

    void welcomeStatementsInOrder() {
        PageFixture f;
        WelcomePage page(&f.model);
        // findChildren() follows the object tree, so the order compared is that of the children,
        // not their measured places on screen.
        const QList<Bullet*> bullets = page.findChildren<Bullet*>();
        // The exact count also guards the fixed indexes below.
        QCOMPARE(bullets.size(), 5);
        const QStringList icons{"shippingbox", "opticaldisc", "lock.shield", "clock",
                                "exclamationmark.triangle"};
        for (int i = 0; i < 5; ++i) QCOMPARE(bullets[i]->icon(), icons[i]);
        QVERIFY(bullets[4]->text().endsWith("Early preview: expect crashes."));
    }

    // --- Prerequisites -------------------------------------------------------------------

    void prereqRowsAndSkipLine_data() {
        QTest::addColumn<QList<Prereq>>("list");
        QTest::addColumn<int>("installButtons");
        QTest::addColumn<bool>("skipLine");
        // An empty list counts as unknown, not as all present: the test expects the checking row
        // for it, and no way to skip.
        QTest::newRow("empty") << QList<Prereq>{} << 0 << false;
        QTest::newRow("required missing")
            << QList<Prereq>{record("a", true, true), record("b", false, true)} << 1 << true;
        // A missing optional item still gets an Install button, but it closes no gate, so there is
        // nothing to skip.
        QTest::newRow("only optional missing")
            << QList<Prereq>{record("a", true, true), record("b", false, false)} << 1 << false;
        QTest::newRow("all present")
            << QList<Prereq>{record("a", true, true), record("b", true, false)} << 0 << false;
    }
    void prereqRowsAndSkipLine() {
        QFETCH(QList<Prereq>, list);
        QFETCH(int, installButtons);
        QFETCH(bool, skipLine);
        PageFixture f;
        // The list is set before the page exists, so the constructor has to read the model's
        // present state and cannot wait for a change signal.
        f.model.setPrereqs(list);
        PrereqPage page(&f.model);
        // `checking` is not staged here, so the empty list alone must bring up this row.
        QCOMPARE(shown(page.checkingRow()), list.isEmpty());
        QCOMPARE(page.rows().size(), list.size());
        int installs = 0;
        for (int i = 0; i < list.size(); ++i) {
            PrereqRow* row = page.rows()[i];
            QCOMPARE(row->record().id, list[i].id);
            QCOMPARE(row->status()->name(), list[i].ok ? QStringLiteral("checkmark.circle.fill")
                                                       : QStringLiteral("xmark.circle.fill"));
            QCOMPARE(row->status()->color(), list[i].ok ? Theme::green() : Theme::orange());
            // A row whose item is present has no Install button at all, so callers must test the
            // pointer before using it.
            QCOMPARE(row->installButton() != nullptr, !list[i].ok);
            installs += row->installButton() ? 1 : 0;
        }
        // The total is held against the table's own number as well as each row's flag. "required
        // missing" has two rows and must give exactly 1.
        QCOMPARE(installs, installButtons);
        QCOMPARE(shown(page.note()), skipLine);
        QCOMPARE(shown(page.skipButton()), skipLine);
    }

    // A check in flight holds nothing: Check again stays usable, the checking line shows,
    // the rows stay as they were, and the way past a closed gate stays open.
    void prereqPageStaysUsableWhileChecking_data() {
        QTest::addColumn<QList<Prereq>>("list");
        QTest::addColumn<bool>("skipLine");
        // While the check runs with no list, the skip button is expected; once it ends with the
        // list still empty, the button goes. The last comparison of the test covers that second
        // half.
        QTest::newRow("no list yet") << QList<Prereq>{} << true;
        QTest::newRow("required missing") << QList<Prereq>{record("a", false, true)} << true;
        QTest::newRow("all present") << QList<Prereq>{record("a", true, true)} << false;
    }
    void prereqPageStaysUsableWhileChecking() {
        QFETCH(QList<Prereq>, list);
        QFETCH(bool, skipLine);
        PageFixture f;
        f.model.setPrereqs(list);
        PrereqPage page(&f.model);
        // Kept as pointers so that the later comparison tests identity. Rows rebuilt with equal
        // contents would fail it, and rebuilding would also take the focus and any open tooltip
        // away from the user.
        const QList<PrereqRow*> rows = page.rows();
        f.model.setChecking(true);
        QCOMPARE(page.checkButton()->text(), QStringLiteral("Check again"));
        QVERIFY(page.checkButton()->isEnabled());
        QVERIFY(shown(page.checkingRow()));
        QCOMPARE(shown(page.skipButton()), skipLine);
        // A re-check leaves the rows (and their Install buttons) as they were.
        QCOMPARE(page.rows(), rows);
        for (const PrereqRow* row : rows)
            if (row->installButton()) QVERIFY(row->installButton()->isEnabled());
        f.model.setChecking(false);
        // With the check over, only an empty list keeps the checking line up.
        QCOMPARE(shown(page.checkingRow()), list.isEmpty());
        QCOMPARE(page.checkButton()->text(), QStringLiteral("Check again"));
        QVERIFY(page.checkButton()->isEnabled());
        // For "no list yet" the column says true, but the empty list turns the expectation to
        // false. "required missing" stays true and "all present" stays false.
        QCOMPARE(shown(page.skipButton()), !list.isEmpty() && skipLine);
    }

    // Why the last check gave no answer, above the rows, until a check answers.
    void prereqCheckMessage() {
        PageFixture f;
        f.model.setPrereqs({record("clt", true, true)});
        PrereqPage page(&f.model);
        showPage(page);
        QVERIFY(!shown(page.checkMessage()));
        f.model.setCheckMessage("The prerequisite check did not answer within 60 s.");
        QVERIFY(shown(page.checkMessage()));
        QCOMPARE(page.checkMessage()->text(),
                 QStringLiteral("The prerequisite check did not answer within 60 s."));
        // An empty text is how the model says there is no message, and the label must then be
        // hidden, not left blank.
        f.model.setCheckMessage(QString());
        QVERIFY(!shown(page.checkMessage()));
    }

    // What a row lays out is bounded: thousands of records show the first rows and a count
    // of the rest; a detail of megabytes is cut before it is laid out (and in its tooltip
    // and name), start and end still shown.
    void prereqPageBoundsWhatItLaysOut() {
        PageFixture f;
        QList<Prereq> many;
        // 8 << 20 is 8388608 characters. The marks at both ends show later that the cut falls in
        // the middle.
        const QString huge =
            QStringLiteral("START ") + QString(8 << 20, QLatin1Char('x')) + QStringLiteral(" END");
        many << record("first", false, true, huge);
        // Ids run from 1 to 4999 behind "first", so the list has 5000 records and the id of each
        // numbered one equals its index.
        for (int i = 1; i < 5000; ++i) many << record(QString::number(i), true, true, "d");
        f.model.setPrereqs(many);
        PrereqPage page(&f.model);
        showPage(page);
        QCOMPARE(page.rows().size(), PrereqPage::kMaxRows);
        // Because id and index agree, the last row must carry kMaxRows - 1. This proves that the
        // first records are the ones kept.
        QCOMPARE(page.rows().last()->record().id, QString::number(PrereqPage::kMaxRows - 1));
        QVERIFY(shown(page.moreRows()));
        // 5000 records less the rows shown leave 4900, so this text also fixes kMaxRows at 100.
        // The number is formatted by the locale, as the thousands separator differs between
        // systems.
        QCOMPARE(page.moreRows()->text(),
                 QLocale().toString(4900) +
                     QStringLiteral(" more are not shown here; korvane-setup --cli check "
                                    "lists them all."));
        ElidedLabel* label = page.rows().first()->detail();
        // text() keeps the full detail, while displayText() holds what is painted. Only the
        // painted text, the tooltip and the accessible name are bounded.
        QCOMPARE(label->text(), huge);
        QVERIFY(label->displayText().startsWith("START "));
        QVERIFY(label->displayText().endsWith(" END"));
        QCOMPARE(label->lineCountFor(label->width()), 2);
        QVERIFY(label->toolTip().size() < 10000);
        QVERIFY(label->accessibleName().size() < 10000);

        // Going from thousands of records to one must remove the surplus rows and hide the count
        // line again.
        f.model.setPrereqs({record("a", true, true)});
        QCOMPARE(page.rows().size(), 1);
        QVERIFY(!shown(page.moreRows()));
    }

    void prereqSkipGoesToFiles() {
        PageFixture f;
        f.model.setStep(Step::prereqs);
        f.model.setPrereqs({record("a", false, true)});
        PrereqPage page(&f.model);
        showPage(page);
        // Makes sure that the gate is closed, or the click below would not prove that Skip gets
        // past it.
        QVERIFY(!f.model.prereqsOK());
        QCOMPARE(page.skipButton()->toolTip(),
                 QStringLiteral("Continue anyway; the build's own preflight check still stops "
                                "on anything missing."));
        QTest::mouseClick(page.skipButton(), Qt::LeftButton);
        QCOMPARE(f.model.step(), Step::files);
    }

    void prereqLongDetailIsCutInTheMiddle() {
        PageFixture f;
        // 60 repeats of 12 characters plus the two marks make 730 characters, too long for the two
        // lines a detail may take.
        const QString detail = QStringLiteral("START ") + QString("lorem ipsum ").repeated(60) +
                               QStringLiteral(" END");
        f.model.setPrereqs({record("a", false, true, detail)});
        PrereqPage page(&f.model);
        showPage(page);
        ElidedLabel* label = page.rows().first()->detail();
        const QString shownText = label->displayText();
        QVERIFY(shownText.startsWith("START "));
        QVERIFY(shownText.endsWith(" END"));
        // U+2026 is the ellipsis that stands where the middle was cut out.
        QVERIFY(shownText.contains(QChar(0x2026)));
        QCOMPARE(label->lineCountFor(label->width()), 2);
        QCOMPARE(label->text(), detail);
    }

    void prereqChecksOnFirstArrivalOnly() {
        // With a list already there, coming on screen starts nothing.
        {
            PageFixture f;
            f.model.setPrereqs({record("a", true, true)});
            // Attached after the list is set but before the page is built, so it catches a check
            // started by the constructor as well as by showing.
            QSignalSpy spy(&f.model, &Model::checkingChanged);
            PrereqPage page(&f.model);
            showPage(page);
            // Hiding and showing again makes a second arrival, which must start nothing either.
            page.hide();
            page.show();
            QCOMPARE(spy.count(), 0);
        }
        // Without that report the page's arrival could not be seen here: a fault, not a skip.
        QVERIFY2(refreshReports(), "refresh() no longer reports through checkingChanged");
        // No list is staged this time, so arriving on the page has a reason to start a check.
        PageFixture f;
        QSignalSpy spy(&f.model, &Model::checkingChanged);
        PrereqPage page(&f.model);
        QCOMPARE(spy.count(), 0);  // building the page is not arriving on it
        showPage(page);
        // At least one report is asked for, not exactly one, because the event loop turns while
        // the page is being shown.
        QVERIFY(spy.count() >= 1);
        QVERIFY(f.model.checking());
    }

    // --- Files ---------------------------------------------------------------------------

    void filesFreshPage() {
        PageFixture f;
        // Cleared explicitly, so the test does not depend on the paths a fixture's model starts
        // with.
        f.model.setNsp({});
        f.model.setKeys({});
        f.model.setTitleKeys({});
        f.model.setFonts({});
        FilesPage page(&f.model);
        QCOMPARE(page.rows().size(), 4);
        const QStringList labels{"Ember Lattice 1.0.0 (.nsp)", "Keys", "Title keys",
                                 "Shared fonts folder"};
        for (int i = 0; i < 4; ++i) {
            PathRow* row = page.rows()[i];
            QCOMPARE(row->label(), labels[i]);
            QCOMPARE(row->pathBox()->text(), QStringLiteral("Not chosen"));
            // The placeholder is painted in dimmed white, while a chosen path gets full white, as
            // filesChooseAndClear() checks.
            QCOMPARE(row->pathBox()->color(), Theme::white(0.45));
            QVERIFY(!shown(row->clearButton()));
        }
        // The model does have a file error at this point, as the next line proves. A page on which
        // nothing is chosen yet must keep it to itself.
        QVERIFY(!shown(page.message()));
        QVERIFY(f.model.fileError().has_value());
    }

    void filesMessageRule_data() {
        // The data function has no fixture and so no home folder. It writes marks starting with
        // "@", which the test turns into real paths.
        QTest::addColumn<QString>("nsp");      // "@nsp": an existing dump, "@missing": none there
        QTest::addColumn<QString>("keys");     // "@keys": an existing keys file
        QTest::addColumn<QString>("message");  // empty: no message shown
        QTest::newRow("nothing chosen") << ""
                                        << ""
                                        << "";
        QTest::newRow("only the dump") << "@nsp"
                                       << ""
                                       << "Choose your keys file.";
        QTest::newRow("only the keys") << ""
                                       << "@keys"
                                       << "Choose your Ember Lattice 1.0.0 NSP.";
        QTest::newRow("dump gone") << "@missing"
                                   << "@keys"
                                   << "The NSP no longer exists at that path.";
        QTest::newRow("both") << "@nsp"
                              << "@keys"
                              << "";
    }
    void filesMessageRule() {
        QFETCH(QString, nsp);
        QFETCH(QString, keys);
        QFETCH(QString, message);
        PageFixture f;
        // A value without a mark, here the empty string, passes through unchanged. "@missing"
        // gives a path below the home where no file is made, which sets up the "no longer exists"
        // case.
        auto resolve = [&](const QString& v) {
            if (v == "@nsp") return f.home.file("dumps/game.nsp", "x");
            if (v == "@keys") return f.home.file("keys/prod.keys", "k");
            if (v == "@missing") return f.home.path() + "/dumps/gone.nsp";
            return v;
        };
        f.model.setTitleKeys({});
        f.model.setFonts({});
        // Built before the paths are set, so the message has to follow the model's changes and not
        // just its state at construction.
        FilesPage page(&f.model);
        f.model.setNsp(resolve(nsp));
        f.model.setKeys(resolve(keys));
        QCOMPARE(shown(page.message()), !message.isEmpty());
        // When no message is expected, only its being hidden matters, and whatever text the label
        // still holds is left unchecked.
        if (!message.isEmpty()) QCOMPARE(page.message()->text(), message);
        QCOMPARE(page.message()->palette().color(QPalette::WindowText), Theme::orange());
    }

    // Each file row's panel offers the row's own type first and all files after it; a
    // folder row offers no types.
    void filesOfferTheirOwnType_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("filters");
        const QString all = QStringLiteral("All Files (*)");
        QTest::newRow("dump") << 0 << QStringList{".nsp files (*.nsp)", all};
        QTest::newRow("keys") << 1 << QStringList{".keys files (*.keys)", all};
        QTest::newRow("title keys") << 2 << QStringList{".keys files (*.keys)", all};
        QTest::newRow("fonts folder") << 3 << QStringList{};
    }
    void filesOfferTheirOwnType() {
        QFETCH(int, row);
        QFETCH(QStringList, filters);
        PageFixture f;
        FilesPage page(&f.model);
        showPage(page);
        // Opens the panel directly instead of through a click. No answer is queued, and the test
        // looks only at the request that the fake desktop recorded.
        page.rows()[row]->choose();
        QCOMPARE(f.desktop.panels.size(), 1);
        QCOMPARE(f.desktop.panels[0].nameFilters, filters);
    }

    void filesChooseAndClear() {
        PageFixture f;
        FilesPage page(&f.model);
        showPage(page);
        PathRow* nspRow = page.rows()[0];
        PathRow* fontsRow = page.rows()[3];

        // Empty path: the panel's own default location; a file panel with the row's label.
        const QString game = f.home.file(QStringLiteral("games/one/game.nsp"), "x");
        // Panels take their answers from this queue. One entry serves the first click; the second
        // click finds none, which stands for Cancel.
        f.desktop.panelAnswers.push_back(game);
        QTest::mouseClick(nspRow->chooseButton(), Qt::LeftButton);
        QCOMPARE(f.desktop.panels.size(), 1);
        QCOMPARE(f.desktop.panels[0].message, QStringLiteral("Ember Lattice 1.0.0 (.nsp)"));
        QVERIFY(!f.desktop.panels[0].directory);
        QCOMPARE(f.desktop.panels[0].startFolder, QString());
        QCOMPARE(f.model.nsp(), game);
        // Read back through a separate QSettings object, which shows that the choice was stored
        // and not merely held by the model.
        QCOMPARE(QSettings("Korvane", "Korvane Setup").value("nsp").toString(), game);
        QCOMPARE(nspRow->pathBox()->text(), game);
        QCOMPARE(nspRow->pathBox()->color(), Theme::white());

        // A set path: the panel starts in the folder that holds it; Cancel changes nothing.
        QTest::mouseClick(nspRow->chooseButton(), Qt::LeftButton);
        // For games/one/game.nsp the start is games/one, the folder holding the file.
        QCOMPARE(f.desktop.panels[1].startFolder, f.home.path() + "/games/one");
        QCOMPARE(f.model.nsp(), game);

        // The fonts row chooses folders and starts in the parent of the chosen folder.
        f.model.setFonts(f.home.folder(QStringLiteral("fw/fonts")));
        QVERIFY(shown(fontsRow->clearButton()));
        QTest::mouseClick(fontsRow->chooseButton(), Qt::LeftButton);
        QVERIFY(f.desktop.panels[2].directory);
        QCOMPARE(f.desktop.panels[2].startFolder, f.home.path() + "/fw");

        QTest::mouseClick(fontsRow->clearButton(), Qt::LeftButton);
        // Clear puts an empty string in the model, and both the placeholder and the missing Clear
        // button follow from that.
        QCOMPARE(f.model.fonts(), QString());
        QVERIFY(!shown(fontsRow->clearButton()));
        QCOMPARE(fontsRow->pathBox()->text(), QStringLiteral("Not chosen"));
        // A required row never offers Clear.
        QVERIFY(!shown(nspRow->clearButton()));
    }

    // A path that does not exist (yet) opens the panel in its nearest existing folder, and
    // only a folder is handed over, so the panel pre-fills no name.
    void panelStartsInNearestExistingFolder_data() {
        QTest::addColumn<QString>("relative");  // under the home; "" leaves the row empty
        QTest::addColumn<QString>("expected");  // under the home; "-" for no start folder
        // Neither Korvane nor build exists under the home, so the search climbs two levels and
        // ends at the home itself, written as "".
        QTest::newRow("default build folder before the first build") << "Korvane/build"
                                                                     << "";
        // build, deeper and gone are all absent. The climb stops at a, which the test creates.
        QTest::newRow("gone two levels") << "a/gone/deeper/build"
                                         << "a";
        // The closing "!" marks a folder that exists and is cut off before use. b/build is there,
        // but the start is its parent b.
        QTest::newRow("existing folder") << "b/build!"
                                         << "b";
        QTest::newRow("empty row") << ""
                                   << "-";
    }
    void panelStartsInNearestExistingFolder() {
        QFETCH(QString, relative);
        QFETCH(QString, expected);
        PageFixture f;
        // Only these folders are made; the other paths in the table stay absent on purpose.
        f.home.folder("a");
        f.home.folder("b/build");
        OptionsPage page(&f.model);
        showPage(page);
        // Left empty for the "empty row" case, so the panel gets no start folder at all.
        QString out;
        if (relative.endsWith('!'))
            out = f.home.path() + "/" + relative.chopped(1);
        else if (!relative.isEmpty())
            out = f.home.path() + "/" + relative;
        f.model.setOut(out);
        auto* row = page.findChild<PathRow*>();
        QTest::mouseClick(row->chooseButton(), Qt::LeftButton);
        QCOMPARE(f.desktop.panels.size(), 1);
        QVERIFY(f.desktop.panels[0].directory);
        const QString start = f.desktop.panels[0].startFolder;
        // "-" asks for no start folder, "" for the home itself, and other values name a folder
        // under the home.
        if (expected == "-")
            QCOMPARE(start, QString());
        else
            QCOMPARE(start, expected.isEmpty() ? f.home.path() : f.home.path() + "/" + expected);
        // Checked apart from the expected text: whatever start is handed over has to be an
        // existing directory.
        if (!start.isEmpty()) QVERIFY(QFileInfo(start).isDir());
    }

    // A shortened path: the whole path as a tooltip and from "Copy Path"; a path that fits
    // has no tooltip; "Not chosen" copies nothing.
    void pathBoxShowsAndCopiesWholePath() {
        PageFixture f;
        FilesPage page(&f.model);
        showPage(page, 520);
        ElidedLabel* box = page.rows()[0]->pathBox();
        QAction* copy = page.rows()[0]->copyAction();
        QVERIFY(box->actions().contains(copy));
        // With this policy Qt builds the context menu from the widget's own actions, so adding the
        // action to the box is what puts "Copy Path" in the menu.
        QCOMPARE(box->contextMenuPolicy(), Qt::ActionsContextMenu);
        QVERIFY(!copy->isEnabled());
        QCOMPARE(box->toolTip(), QString());

        // 7 + 30 x 14 + 12 characters make 439, far more than fits in a page 520 wide.
        const QString path = "/START/" + QString("deeply/nested/").repeated(30) + "game-END.nsp";
        f.model.setNsp(path);
        QVERIFY(box->displayText() != path);
        QCOMPARE(box->toolTip(), path);
        QVERIFY(copy->isEnabled());
        QCOMPARE(copy->text(), QStringLiteral("Copy Path"));
        // Triggered while the box shows a shortened text, so the clipboard proves that the whole
        // path is copied and not what is painted.
        copy->trigger();
        QCOMPARE(f.desktop.clipboard, QStringList{path});

        // Widened until it fits: the tooltip goes.
        f.model.setNsp(QStringLiteral("/g/a.nsp"));
        QCOMPARE(box->displayText(), QStringLiteral("/g/a.nsp"));
        QCOMPARE(box->toolTip(), QString());
        // Shortened by a narrower window: it comes back.
        f.model.setNsp(path);
        page.resize(900, page.height());
        // Lets pending layout events run, because the label learns its new width only then.
        QTest::qWait(0);
        // Holds whether or not the path fits at this width: the tooltip is empty exactly when the
        // displayed text is the full path.
        QCOMPARE(box->toolTip(), box->displayText() == path ? QString() : path);
    }

    // After "Clear" the keyboard stays in the row, on its "Choose...", ring showing; after
    // the panel closes the focus is back on the button that opened it, ring showing.
    void focusStaysInTheRowAfterClearAndThePanel() {
        PageFixture f;
        FilesPage page(&f.model);
        showPage(page);
        // Keyboard focus belongs to the active window, so focus and ring can be judged only once
        // this one is active.
        page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        PathRow* fonts = page.rows()[3];
        f.model.setFonts(f.home.folder("fw/fonts"));
        // The Tab reason marks the focus as coming from the keyboard, the case in which the ring
        // is wanted.
        fonts->clearButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(fonts->clearButton(), Qt::Key_Space);
        QCOMPARE(f.model.fonts(), QString());
        // Clearing hides the very button that has the focus, so the page must hand the focus on
        // within the row.
        QCOMPARE(page.focusWidget(), fonts->chooseButton());
        QVERIFY(showsAccentRing(fonts->chooseButton()));

        // The panel takes the focus while it is open, as a modal dialog does.
        PathRow* keys = page.rows()[1];
        keys->chooseButton()->setFocus(Qt::TabFocusReason);
        QVERIFY(showsAccentRing(keys->chooseButton()));
        // The fake desktop calls this while its panel counts as open. The window inside takes
        // activation and focus away from the page, then closes when the function returns.
        f.desktop.whilePanelOpen = [&] {
            QWidget panel;
            auto* field = new QPushButton("x", &panel);
            panel.show();
            panel.activateWindow();
            field->setFocus();
            QTRY_VERIFY(panel.isActiveWindow());
        };
        QTest::keyClick(keys->chooseButton(), Qt::Key_Return);
        // Retried because the panel may open only after the key event has been handled.
        QTRY_COMPARE(f.desktop.panels.size(), 1);
        // Brings the page back to the front by hand, as the window system would after a real
        // dialog closes.
        page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        QCOMPARE(page.focusWidget(), keys->chooseButton());
        // The ring is retried because activation can arrive before the button has been repainted.
        QTRY_VERIFY(showsAccentRing(keys->chooseButton()));
    }

    void filesLongPathIsCutInTheMiddle() {
        PageFixture f;
        FilesPage page(&f.model);
        showPage(page, 520);
        const QString path = "/START/" + QString("deeply/nested/").repeated(30) + "game-END.nsp";
        f.model.setNsp(path);
        // The name at the end matters as much as the root at the start, so the cut must fall
        // between them.
        const QString shownText = page.rows()[0]->pathBox()->displayText();
        QVERIFY(shownText.startsWith("/START/"));
        QVERIFY(shownText.endsWith("game-END.nsp"));
        QVERIFY(shownText.contains(QChar(0x2026)));
    }

    // --- Options -------------------------------------------------------------------------

    void optionsSpacesWarning_data() {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("warning");
        QTest::newRow("plain") << "builds/korvane" << false;
        // The space is in a parent folder and not in the last part, so the whole path has to be
        // searched.
        QTest::newRow("space") << "My Builds/korvane" << true;
        QTest::newRow("tab") << "My\tBuilds/korvane" << false;
        // U+00A0 looks like a space but is another character. Like the tab, it must not raise the
        // warning.
        QTest::newRow("no-break space") << QString("My\u00A0Builds") << false;
    }
    void optionsSpacesWarning() {
        QFETCH(QString, relative);
        QFETCH(bool, warning);
        PageFixture f;
        OptionsPage page(&f.model);
        // The home's own path is part of what is tested, so the rows expecting no warning count on
        // it having no space.
        f.model.setOut(f.home.path() + "/" + relative);
        QCOMPARE(shown(page.spacesWarning()), warning);
        // The warning never blocks by itself.
        QVERIFY(!shown(page.outMessage()));
        QVERIFY(!f.model.outError().has_value());
    }

    void optionsKitConflictAndDefault() {
        PageFixture f;
        // The space in the name lets one path raise both the warning and the error.
        const QString kit = f.home.folder("my kit");
        // Set before the page is built and declared before it, so the page lives wholly within the
        // changed environment.
        ScopedEnv env("KVN_SETUP_KIT", kit.toUtf8());
        OptionsPage page(&f.model);
        // A folder inside the kit is one of the three forbidden relations; the other two are being
        // the kit and containing it.
        f.model.setOut(kit + "/build");
        QVERIFY(shown(page.outMessage()));
        QVERIFY(shown(page.spacesWarning()));  // both show, warning first
        QCOMPARE(page.outMessage()->text(),
                 QStringLiteral("The build folder must not be, contain or be inside the setup "
                                "kit folder (") +
                     kit + QStringLiteral(")."));

        // The same label must switch from the kit conflict to the message for an empty path.
        f.model.setOut(QString());
        QCOMPARE(page.outMessage()->text(), QStringLiteral("Choose a build folder."));
        QCOMPARE(page.folderRow()->pathBox()->text(), QStringLiteral("Not chosen"));

        showPage(page);
        // Starts from an empty path with its message showing, so the click has to set the folder
        // and clear the message too.
        QTest::mouseClick(page.useDefaultButton(), Qt::LeftButton);
        QCOMPARE(f.model.out(), Paths::defaultOut());
        QVERIFY(!shown(page.outMessage()));
        QVERIFY(!shown(page.spacesWarning()));
        QCOMPARE(page.folderRow()->pathBox()->text(), Paths::defaultOut());
    }

    void optionsDefaultPathAlwaysShowsTheDefault() {
        PageFixture f;
        OptionsPage page(&f.model);
        f.model.setOut("/elsewhere/out");
        QCOMPARE(page.defaultPath()->text(), Paths::defaultOut());
    }

    void optionsResolutionPicker() {
        PageFixture f;
        // An empty value means the stock resolution, which is why the picker must start at index
        // 0.
        QCOMPARE(f.model.renderRes(), QString());
        OptionsPage page(&f.model);
        QComboBox* picker = page.resolutionPicker();
        QCOMPARE(picker->count(), 5);
        QCOMPARE(picker->width(), 200);
        QCOMPARE(picker->currentIndex(), 0);
        QCOMPARE(picker->currentText(), QStringLiteral("Stock (1600x900)"));

        // A value that is none of the entries selects nothing and is kept.
        f.model.setRenderRes("5120x2880");
        // Index -1 is a combo box with no selection. Reaching it must not be taken for a choice by
        // the user, or the model's value would be overwritten; the next line checks that.
        QCOMPARE(picker->currentIndex(), -1);
        QCOMPARE(f.model.renderRes(), QStringLiteral("5120x2880"));

        f.model.setRenderRes("1920x1080");
        QCOMPARE(picker->currentIndex(), 1);
        showPage(page);
        picker->setFocus();
        // The user picks the entry above: Stock, stored as the empty text, not its label.
        QTest::keyClick(picker, Qt::Key_Up);
        QCOMPARE(picker->currentIndex(), 0);
        QCOMPARE(f.model.renderRes(), QString());
        QCOMPARE(QSettings("Korvane", "Korvane Setup").value("renderRes").toString(), QString());
        // Two steps down from index 0 pass 1920x1080 and end at index 2, 2560x1440.
        QTest::keyClick(picker, Qt::Key_Down);
        QTest::keyClick(picker, Qt::Key_Down);
        QCOMPARE(f.model.renderRes(), QStringLiteral("2560x1440"));
    }

    // --- Done ----------------------------------------------------------------------------

    void doneBeforeAndAfterMove() {
        PageFixture f;
        // Stored with a trailing slash: the app path is a join, the note repeats `out` as is.
        f.model.setOut("/builds/out/");
        DonePage page(&f.model);
        showPage(page);
        QCOMPARE(page.heading()->title(), QStringLiteral("Korvane is ready"));
        // Joining drops the doubled slash: /builds/out/ and Korvane.app give
        // /builds/out/Korvane.app.
        QCOMPARE(page.heading()->subtitle(),
                 QStringLiteral("Your build is at /builds/out/Korvane.app."));
        QVERIFY(shown(page.openButton()));
        QVERIFY(shown(page.moveButton()));
        QVERIFY(shown(page.showFolderButton()));
        QCOMPARE(page.keepNote()->text(),
                 QStringLiteral("Keep the build folder: the app reads your game files and saves "
                                "from /builds/out//data."));

        f.model.setMovedApp(QStringLiteral("/Applications/Korvane.app"));
        QCOMPARE(page.heading()->subtitle(),
                 QStringLiteral("Your build is at /Applications/Korvane.app."));
        // A moved app cannot be moved again, but it can still be opened.
        QVERIFY(!shown(page.moveButton()));
        QVERIFY(shown(page.openButton()));

        QTest::mouseClick(page.showFolderButton(), Qt::LeftButton);
        // Even after the move this reveals the build folder, not the place the app went to, and
        // passes the path on as stored.
        QCOMPARE(f.desktop.revealed, QStringList{"/builds/out/"});

        // The three notes, each with its symbol, which the app ships.
        const QList<Bullet*> notes = page.findChildren<Bullet*>();
        // Counted first, since the loop and the two text checks below use fixed indexes.
        QCOMPARE(notes.size(), 3);
        const QStringList icons{"externaldrive", "hand.raised", "arrow.clockwise"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(notes[i]->icon(), icons[i]);
            QVERIFY(hasSymbol(icons[i]));
        }
        QVERIFY(notes[1]->text().startsWith("Everything the build produced"));
        QVERIFY(notes[2]->text().startsWith("To change options or update"));
    }

    void everySymbolThePagesNameIsShipped() {
        PageFixture f;
        // One item present and one missing, so that both status symbols of a row are looked up.
        f.model.setPrereqs({record("a", true, true), record("b", false, true)});
        QList<QWidget*> pages{new WelcomePage(&f.model), new PrereqPage(&f.model),
                              new DonePage(&f.model)};
        int seen = 0;
        for (QWidget* page : pages) {
            // The search goes down the whole tree, so symbols inside bullets and rows are found
            // too.
            for (SymbolView* s : page->findChildren<SymbolView*>()) {
                QVERIFY2(hasSymbol(s->name()), qPrintable(s->name()));
                ++seen;
            }
            // The pages have no parent, so they are deleted here, while the fixture's model still
            // exists.
            delete page;
        }
        // 5 statements on Welcome, 2 prerequisite rows and 3 notes on Done make 10. Without this
        // count, a search that finds nothing would pass.
        QCOMPARE(seen, 5 + 2 + 3);
    }

    // --- Every control is named and reachable --------------------------------------------

    void controlsAreNamedAndFocusable() {
        PageFixture f;
        // A missing required item makes the page create its Install button and offer the way to
        // skip, so these are examined as well.
        f.model.setPrereqs({record("a", false, true)});
        // With an optional path set, its Clear button is in use while the controls are examined.
        f.model.setTitleKeys("/k/title.keys");
        QList<QWidget*> pages{new WelcomePage(&f.model), new PrereqPage(&f.model),
                              new FilesPage(&f.model), new OptionsPage(&f.model),
                              new DonePage(&f.model)};
        for (QWidget* page : pages) {
            // Hidden buttons are found too, so a control needs its name and focus policy even
            // before it is first shown.
            for (QAbstractButton* b : page->findChildren<QAbstractButton*>()) {
                QVERIFY2(!b->accessibleName().isEmpty(), qPrintable(b->text()));
                // Tab focus is one bit of the policy, so the test masks it: a button that also
                // takes focus by click passes.
                QVERIFY(b->focusPolicy() & Qt::TabFocus);
            }
            for (QComboBox* c : page->findChildren<QComboBox*>()) {
                QVERIFY(!c->accessibleName().isEmpty());
                QVERIFY(c->focusPolicy() & Qt::TabFocus);
            }
            delete page;
        }
    }
};

// Widgets need a full QApplication, which this macro creates before running the slots.
QTEST_MAIN(TestPages)
#include "test_pages.moc"
