// The window in another language: which catalogue a user's languages choose, German
// throughout (the pages, the core's messages and Qt's own dialogs, never mixed), and every
// page under a pseudo-translation 40% longer than English with nothing cut off or overlapping.
#include "core/comforts/free_space.h"
#include "core/comforts/run_timer.h"
#include "core/model/model.h"
#include "core/platform/platform_table.h"
#include "core/runner/stages.h"
#include "gui/app/application.h"
#include "gui/app/translations.h"
#include "gui/pages/done_page.h"
#include "gui/pages/prereq_page.h"
#include "gui/pages/welcome_page.h"
#include "gui/widgets/flow_row.h"
#include "gui/window/main_window.h"
#include "gui/window/nav_bar.h"
#include "support/test_support.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTranslator>
#include <QtTest>

#include <cmath>
#include <functional>

using namespace kvn;
using namespace kvn::test;

namespace {

// Every one of the app's texts 40% longer, its letters accented, as a long translation
// reads; placeholders ("%1", "%L2") stay as they are. Qt's own texts are left alone.
class LongerTranslator : public QTranslator {
public:
    // An empty translator gets no language-change event from installTranslator(), and with no
    // catalogue file loaded the inherited answer would be true.
    bool isEmpty() const override { return false; }
    // The count is ignored because Qt puts the number in for %n after this returns. A null string
    // for any other context makes Qt go on to the next translator and at last to the source text.
    QString translate(const char* context, const char* source, const char*, int) const override {
        if (!QByteArrayView(context).startsWith("kvn::")) return {};
        return lengthened(QString::fromUtf8(source));
    }

    // Works word by word and copies the white space as it was, so a text keeps its places to wrap.
    // "Continue" has 8 letters and gains ceil(3.2) = 4, its own first four, which makes 12:
    // Cõñtîñüé followed by Cõñt.
    static QString lengthened(const QString& text) {
        static const QRegularExpression word(QStringLiteral("[^\\s]+"));
        QString out;
        qsizetype at = 0;
        for (const QRegularExpressionMatch& m : word.globalMatch(text)) {
            out += text.mid(at, m.capturedStart() - at);
            at = m.capturedEnd();
            QString w = m.captured();
            // The whole word is kept, with any punctuation joined to it, because a changed or
            // doubled placeholder would no longer be filled in as the code expects.
            if (w.contains(QLatin1Char('%'))) {
                out += w;
                continue;
            }
            QString accented;
            for (const QChar c : std::as_const(w)) accented += accent(c);
            const int extra = int(std::ceil(w.size() * 0.4));
            for (int i = 0; i < extra; ++i) accented += accent(w.at(i % w.size()));
            out += accented;
        }
        return out + text.mid(at);
    }

private:
    static QChar accent(QChar c) {
        // The two strings are read in parallel, so a letter added to one needs its partner at the
        // same index in the other; a longer first string would send at() past the end.
        static const QString plain = QStringLiteral("aeiouAEIOUcnys");
        static const QString marked = QStringLiteral("áéîõüÅÉÎÖÜçñÿš");
        const qsizetype i = plain.indexOf(c);
        return i < 0 ? c : marked.at(i);
    }
};

// A widget that asks for a given size.
class Box : public QWidget {
public:
    // The hint is fixed at construction, which gives the flow row test exact numbers that no font
    // can shift.
    explicit Box(QSize hint, QWidget* parent) : QWidget(parent), m_hint(hint) {}
    QSize sizeHint() const override { return m_hint; }

private:
    QSize m_hint;
};

// Lets the window's posted layout requests run until nothing more is pending.
void settle() {
    // Handling one layout request can post another to a parent, so a single pass may not do. The
    // fixed count ends the loop even if some widget keeps posting.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The widgets a layout places, its nested layouts' included.
void placedBy(QLayout* layout, QList<QWidget*>& out) {
    // Adds to `out` without clearing it, so the recursion shares one list. Spacers are neither
    // widget nor layout and drop out. A placed widget's own layout is not entered; layoutFaults()
    // reaches it with that widget.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget())
            out.append(w);
        else if (QLayout* inner = item->layout())
            placedBy(inner, out);
    }
}

// The first ancestor that cuts `w` off: whose rectangle does not hold all of it (a scroll
// area's viewport only across, since its page scrolls up and down).
const QWidget* cutBy(const QWidget* w, const QWidget* window) {
    for (const QWidget* a = w->parentWidget(); a; a = a->parentWidget()) {
        const QRect r(w->mapTo(a, QPoint(0, 0)), w->size());
        const bool scrolls =
            qobject_cast<const QAbstractScrollArea*>(a->parentWidget()) &&
            a == static_cast<const QAbstractScrollArea*>(a->parentWidget())->viewport();
        // QRect::right() is left + width - 1, hence >=: in an ancestor 100 wide, a widget 20 wide
        // at x = 80 ends at 99 and fits, while at x = 81 it ends at 100 and is cut.
        if (r.left() < 0 || r.right() >= a->width()) return a;
        if (!scrolls && (r.top() < 0 || r.bottom() >= a->height())) return a;
        // The climb stops at a viewport, because content scrolled out of sight would otherwise
        // count as cut off by the ancestors above it.
        if (scrolls || a == window) return nullptr;
    }
    return nullptr;
}

// What is cut off or overlapping in the window, one line each.
QStringList layoutFaults(QWidget* window) {
    // Gathers the faults instead of stopping at the first, so one failed run lists them together.
    // Sizes are read as they stand, so the caller must let the layouts settle first.
    QStringList faults;
    const auto where = [](const QWidget* w) {
        QString text;
        if (const auto* l = qobject_cast<const QLabel*>(w)) text = l->text();
        if (const auto* b = qobject_cast<const QAbstractButton*>(w)) text = b->text();
        return QStringLiteral("%1 \"%2\" %3x%4")
            .arg(QString::fromLatin1(w->metaObject()->className()), text.left(40))
            .arg(w->width())
            .arg(w->height());
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // A widget inside a hidden parent is not visible either, so pages that are not showing,
        // whose geometry may be out of date, are passed over.
        if (!w->isVisible()) continue;
        const bool texted =
            (qobject_cast<QLabel*>(w) && !static_cast<QLabel*>(w)->text().isEmpty()) ||
            qobject_cast<QAbstractButton*>(w);
        if (texted) {
            if (const QWidget* by = cutBy(w, window))
                faults << QStringLiteral("cut off by %1 %2x%3: ")
                                  .arg(QString::fromLatin1(by->metaObject()->className()))
                                  .arg(by->width())
                                  .arg(by->height()) +
                              where(w);
        }
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->text().isEmpty()) continue;
            // -1 is never above a height, so a label that does not wrap passes here and is judged
            // by its width instead.
            const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : -1;
            if (needed > label->height())
                faults << QStringLiteral("label wraps taller (%1) than it is: ").arg(needed) +
                              where(label);
            if (!label->wordWrap() && label->sizeHint().width() > label->width())
                faults << QStringLiteral("label is narrower than its text (%1): ")
                                  .arg(label->sizeHint().width()) +
                              where(label);
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (button->text().isEmpty()) continue;
            // Asked first because the one-line measure below would call a wrapped button too
            // narrow although all of its lines show.
            if (button->hasHeightForWidth()) {
                // One whose text wraps: all its lines within its height.
                if (button->heightForWidth(button->width()) > button->height())
                    faults << QStringLiteral("button text wraps taller than it is: ") +
                                  where(button);
                continue;
            }
            const int text = button->fontMetrics().horizontalAdvance(button->text());
            // Two measures: the bare text against the space inside the button, then the size hint,
            // which also covers an icon and the style's padding.
            if (text > button->contentsRect().width() ||
                button->sizeHint().width() > button->width())
                faults << QStringLiteral("button text (%1) does not fit: ").arg(text) +
                              where(button);
        }
        // Widgets placed by one layout and its nested ones share a parent widget, so their
        // geometries are in the same coordinates and can be compared directly.
        if (QLayout* layout = w->layout()) {
            QList<QWidget*> placed;
            placedBy(layout, placed);
            for (qsizetype i = 0; i < placed.size(); ++i)
                for (qsizetype j = i + 1; j < placed.size(); ++j) {
                    QWidget* a = placed.at(i);
                    QWidget* b = placed.at(j);
                    if (!a->isVisible() || !b->isVisible()) continue;
                    const QRect both = a->geometry().intersected(b->geometry());
                    // Neighbours that only touch have an empty intersection and pass: x from 0 to
                    // 99 beside x from 100 on.
                    if (both.width() > 0 && both.height() > 0)
                        faults << QStringLiteral("overlap: ") + where(a) + QStringLiteral(" / ") +
                                      where(b);
                }
        }
    }
    return faults;
}

QList<Prereq> someMissing() {
    return {
        {QStringLiteral("clt"), QStringLiteral("C and C++ build tools"), true, true,
         QStringLiteral("/usr/bin/cc (gcc 12.2.0)"), QString()},
        {QStringLiteral("brew"), QStringLiteral("Homebrew libraries"), false, true,
         QStringLiteral("Missing: sdl2, libzstd, lz4, ninja, cmake, pkg-config."),
         QStringLiteral("brew install sdl2 zstd lz4 ninja cmake pkg-config")},
        {QStringLiteral("git"), QStringLiteral("Git"), false, false,
         QStringLiteral("not found on PATH"), QStringLiteral("brew install git")},
    };
}

// Stages the middle of a build by hand, with no process behind it that could move on while the
// window is measured. The cancelling and failed states start from here and then change only the
// state.
void runningAtImport(StagedModel& m) {
    m.setState(BuildState::running());
    m.setStagesDone({QStringLiteral("preflight"), QStringLiteral("workspace")});
    m.setStageIndex(5);
    m.setStageName(QStringLiteral("import"));
    // In milliseconds: 1,421,000 for 23 minutes 41 seconds run and 2,280,000 for 38 minutes to go.
    m.setBuildTimeText(RunTimer::elapsedText(23 * 60'000 + 41'000) + QStringLiteral(", ") +
                       RunTimer::leftText(38 * 60'000));
    for (int i = 0; i < 60; ++i) m.appendOutput(QStringLiteral("  import: unit %1").arg(i));
}

struct PageState {
    const char* name;
    Step step;
    std::function<void(StagedModel&, const TempHome&)> setUp;
};

const QList<PageState>& pageStates() {
    // Built once and handed out by reference: longerTextsFit_data() stores positions in this list
    // and longerTextsFit() looks them up again, so both must see the same order.
    static const QList<PageState> states{
        {"welcome", Step::welcome, [](StagedModel&, const TempHome&) {}},
        {"welcome-ticked", Step::welcome,
         [](StagedModel& m, const TempHome&) { m.setAccepted(true); }},
        {"prereqs-checking", Step::prereqs,
         [](StagedModel& m, const TempHome&) {
             // The real check has ended by the time this runs, so `checking` set by hand stays set
             // while the page is measured.
             m.setPrereqs({});
             m.setChecking(true);
         }},
        {"prereqs-missing", Step::prereqs,
         [](StagedModel& m, const TempHome&) { m.setPrereqs(someMissing()); }},
        {"files-fresh", Step::files, [](StagedModel&, const TempHome&) {}},
        {"files-dump-only", Step::files,
         [](StagedModel& m, const TempHome& h) {
             m.setNsp(h.file(QStringLiteral("Dumps/Ember Lattice 1.0.0 [v0].nsp"), "x"));
         }},
        {"files-complete", Step::files,
         [](StagedModel& m, const TempHome& h) {
             m.setNsp(h.file(QStringLiteral("Dumps/game.nsp"), "x"));
             m.setKeys(h.file(QStringLiteral("keys/prod.keys"), "x"));
             m.setTitleKeys(h.file(QStringLiteral("keys/title.keys"), "x"));
             m.setFonts(h.folder(QStringLiteral("fonts")));
         }},
        {"options-warnings", Step::options,
         [](StagedModel& m, const TempHome& h) {
             // The space in the folder's name draws the warning about spaces as well, so the page
             // can show both at once. The free space comes from the lambda, 12.9 GB whatever the
             // test machine's disk holds.
             m.setOut(h.folder(QStringLiteral("My Builds/korvane")));
             m.setOutSpaceWarning(buildSpaceWarning(
                 m.out(), [](const QString&) { return std::optional<qint64>(12'900'000'000); }));
         }},
        {"build-idle", Step::build, [](StagedModel&, const TempHome&) {}},
        {"build-running", Step::build,
         [](StagedModel& m, const TempHome&) {
             runningAtImport(m);
             m.setLowSpaceText(lowSpaceWarning(
                 m.out(), [](const QString&) { return std::optional<qint64>(1'400'000'000); }));
         }},
        {"build-cancelling", Step::build,
         [](StagedModel& m, const TempHome&) {
             // Running comes first so that the finished stages, the output and the time text are
             // there when the state changes.
             runningAtImport(m);
             m.setState(BuildState::cancelling());
         }},
        {"build-failed", Step::build,
         [](StagedModel& m, const TempHome&) {
             runningAtImport(m);
             m.setState(BuildState::failed(1));
         }},
        {"done", Step::done,
         [](StagedModel& m, const TempHome&) { m.setState(BuildState::finished()); }},
    };
    return states;
}

}  // namespace

// The installed catalogue, the layout direction and the platform table belong to the whole
// process, so a test that changes one has to put it back even when a check fails half way. Scope
// guards do that for the last two, cleanup() for the catalogue.
class TestTranslations : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { Translations::install({QStringLiteral("en-US")}); }

    void languageChoice_data() {
        QTest::addColumn<QStringList>("wanted");
        QTest::addColumn<QString>("chosen");
        const QStringList none;
        QTest::newRow("German") << QStringList{"de-DE", "de"} << "de";
        QTest::newRow("a German region without its own catalogue") << QStringList{"de-AT"} << "de";
        QTest::newRow("underscores, as in LANG") << QStringList{"de_CH"} << "de";
        QTest::newRow("English first") << QStringList{"en-GB", "de-DE"} << "en";
        // A language without a catalogue stays English, Qt's dialogs too: not half and half.
        QTest::newRow("no catalogue") << QStringList{"ja-JP", "ja"} << "en";
        QTest::newRow("German after one without a catalogue") << QStringList{"fr-FR", "de"} << "de";
        QTest::newRow("the C locale") << QStringList{"C"} << "en";
        QTest::newRow("nothing") << none << "en";
    }
    void languageChoice() {
        QFETCH(QStringList, wanted);
        QFETCH(QString, chosen);
        // The catalogues are passed in, so the rows hold whatever the build carries;
        // germanIsCarried() checks the real list. English is not in it: it can be chosen by name,
        // as in "English first", and is the fallback when nothing matches.
        QCOMPARE(Translations::choose(wanted, {QStringLiteral("de")}), chosen);
    }

    void germanIsCarried() { QVERIFY(Translations::available().contains(QStringLiteral("de"))); }

    // A German user: the pages, the core's messages and Qt's own buttons all in German.
    void germanThroughout() {
        TempHome home;
        FakeDesktop desktop;
        // Installed before the model and the window are made, so that texts set while they are
        // built are already German.
        QCOMPARE(Translations::install({QStringLiteral("de-DE"), QStringLiteral("de")}),
                 QStringLiteral("de"));
        StagedModel model(&desktop);
        model.setStep(Step::files);
        MainWindow window(&model, true);
        window.resize(900, 620);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QStringList texts;
        // findChildren() finds hidden widgets too, so pages that are not showing add their texts.
        // contains() compares whole strings, so a half-translated sentence would not match.
        for (const QLabel* l : window.findChildren<QLabel*>()) texts << l->text();
        for (const QAbstractButton* b : window.findChildren<QAbstractButton*>()) texts << b->text();
        QVERIFY(texts.contains(QStringLiteral("Deine Spieldateien")));
        QVERIFY(texts.contains(QStringLiteral("Zurück")));
        QVERIFY(texts.contains(QStringLiteral("Weiter")));
        QVERIFY(texts.contains(QStringLiteral("Auswählen …")));
        QVERIFY(!texts.contains(QStringLiteral("Your game files")));
        // The core's messages, shown on the pages.
        QCOMPARE(model.fileError().value_or(QString()),
                 QStringLiteral("Wähle deine NSP von Ember Lattice 1.0.0."));
        QCOMPARE(stepTitle(Step::options), QStringLiteral("Optionen"));
        QCOMPARE(stageTitle(QStringLiteral("fonts")), QStringLiteral("Schriften"));
        // Stands in for the real disk query. 1,400,000,000 bytes must read 1,4 in German and 1.4
        // in English, so the decimal sign is checked along with the words. The unit is 10^9 bytes;
        // 2^30 would give 1.3.
        const auto little = [](const QString&) { return std::optional<qint64>(1'400'000'000); };
        QVERIFY(lowSpaceWarning(home.path(), little).startsWith(u"Nur noch 1,4 GB frei"));
        // Qt's own: the standard buttons of alerts and panels.
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        // This text comes from Qt's own catalogue, not the app's, so it shows that both were
        // installed.
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));

        // Back to English: nothing of the German catalogue stays behind.
        QCOMPARE(Translations::install({QStringLiteral("en-US")}), QStringLiteral("en"));
        QCOMPARE(stepTitle(Step::options), QStringLiteral("Options"));
        QVERIFY(lowSpaceWarning(home.path(), little).startsWith(u"Only 1.4 GB left"));
        QDialogButtonBox english(QDialogButtonBox::Cancel);
        QCOMPARE(english.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
    }

    // The sentences that name the system follow the table in force, in each language: the
    // Linux pages name no Apple, Mac, Homebrew, Xcode or macOS folder, and the macOS pages
    // keep their words.
    void systemTexts_data() {
        QTest::addColumn<bool>("linux");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("linux, English")
            << true << "en"
            << QStringList{
                   "This assistant builds Korvane, a native recompilation of Ember "
                   "Lattice, on your own computer from your own copy of the game.",
                   "The build uses the system's C and C++ build tools, its libraries "
                   "and the .NET 10 SDK. Install anything missing (top to bottom), then "
                   "press Check again.",
                   "Move to the Applications folder"};
        QTest::newRow("linux, German")
            << true << "de"
            << QStringList{
                   "Dieser Assistent erstellt Korvane, eine native Neukompilierung von "
                   "Ember Lattice, auf deinem eigenen Computer aus deiner eigenen Kopie "
                   "des Spiels.",
                   "Der Build nutzt die C- und C++-Build-Werkzeuge des Systems, seine "
                   "Bibliotheken und das .NET 10 SDK. Installiere alles Fehlende (von "
                   "oben nach unten) und drücke dann „Erneut prüfen“.",
                   "In den Ordner „Applications“ verschieben"};
        QTest::newRow("macOS, English")
            << false << "en"
            << QStringList{
                   "This assistant builds Korvane, a native macOS recompilation of "
                   "Ember Lattice, on your own Mac from your own copy of the game.",
                   "Move to Applications"};
        QTest::newRow("macOS, German")
            << false << "de" << QStringList{"In „Programme“ verschieben"};
    }
    void systemTexts() {
        QFETCH(bool, linux);
        QFETCH(QString, language);
        QFETCH(QStringList, shown);
        setPlatformOverride(linux ? &linuxPlatformTable() : &macPlatformTable());
        const auto restore = qScopeGuard([] { setPlatformOverride(nullptr); });
        QCOMPARE(Translations::install({language}), language);
        TempHome home;
        FakeDesktop desktop;
        StagedModel model(&desktop);
        // Owns the three pages as their parent. It is declared after the model, so it is destroyed
        // first and the pages do not outlive the model they were given.
        QWidget holder;
        new WelcomePage(&model, &holder);
        new PrereqPage(&model, &holder);
        new DonePage(&model, &holder);
        QStringList texts;
        for (const QLabel* l : holder.findChildren<QLabel*>()) texts << l->text();
        for (const QAbstractButton* b : holder.findChildren<QAbstractButton*>()) texts << b->text();
        for (const QString& text : shown) QVERIFY2(texts.contains(text), qPrintable(text));
        if (!linux) return;
        // Whole words only, and case counts, so "Mac" and "macOS" need an entry each. "Programme"
        // is listed because the German macOS text calls the Applications folder that, while the
        // Linux one keeps "Applications".
        static const QRegularExpression macWords(
            QStringLiteral("\\b(Mac|macOS|Apple|Apples|Homebrew|Xcode|Programme)\\b"));
        for (const QString& text : std::as_const(texts))
            QVERIFY2(!macWords.match(text).hasMatch(), qPrintable(text));
    }

    // A row of buttons too wide for its room goes on to a second line; each line's buttons
    // share its middle; the row starts where the layout does.
    void flowRowWrapsCentresAndMirrors_data() {
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<QList<QRect>>("expected");
        // At width 250 the first two boxes take 100 + 10 + 120 = 230; with the third it would be
        // 320, so that one starts a second line at y = 40 + 10 = 50. The 30-high box in the
        // 40-high line sits at y = 5.
        QTest::newRow("left to right")
            << false << QList<QRect>{{0, 5, 100, 30}, {110, 0, 120, 40}, {0, 50, 80, 30}};
        // Each x is mirrored as 250 - x - width: 250 - 0 - 100 = 150, 250 - 110 - 120 = 20 and 250
        // - 0 - 80 = 170.
        QTest::newRow("right to left")
            << true << QList<QRect>{{150, 5, 100, 30}, {20, 0, 120, 40}, {170, 50, 80, 30}};
    }
    void flowRowWrapsCentresAndMirrors() {
        QFETCH(bool, rightToLeft);
        QFETCH(QList<QRect>, expected);
        QWidget host;
        host.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        auto* row = new FlowRow(10, &host);
        const QList<Box*> boxes{new Box({100, 30}, &host), new Box({120, 40}, &host),
                                new Box({80, 30}, &host)};
        for (Box* b : boxes) row->addWidget(b);
        // 100 + 120 + 80 plus two gaps of 10 is 320, by the tallest box.
        QCOMPARE(row->sizeHint(), QSize(320, 40));  // all on one line where there is room
        QCOMPARE(row->minimumSize(), QSize(120, 40));
        QCOMPARE(row->heightForWidth(250), 80);
        // Set directly, because the host is never shown and no layout pass would do it.
        row->setGeometry(QRect(0, 0, 250, 80));
        for (qsizetype i = 0; i < boxes.size(); ++i)
            QCOMPARE(boxes.at(i)->geometry(), expected.at(i));
        // The limit is included: a width of exactly 320 still keeps one line.
        QCOMPARE(row->heightForWidth(320), 40);
    }

    // The app's own start takes the user's languages from the environment (CTest runs this
    // again with LANGUAGE=de and LANG=de_DE.UTF-8 as test_translations_de_env).
    void startsInTheEnvironmentsLanguage() {
        if (qEnvironmentVariable("LANGUAGE") != QLatin1String("de"))
            QSKIP("runs with LANGUAGE=de (test_translations_de_env)");
        TempHome home;
        FakeDesktop desktop;
        // There is no install() call in this test: the Application itself has to pick the language
        // and install Qt's catalogue with it.
        Application korvane(&desktop);
        QStringList buttons;
        for (const QAbstractButton* b : korvane.window()->findChildren<QAbstractButton*>())
            buttons << b->text();
        QVERIFY2(buttons.contains(QStringLiteral("Weiter")), qPrintable(buttons.join(u'|')));
        QDialogButtonBox box(QDialogButtonBox::Cancel);
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
    }

    // Every page in its main states at the window's smallest size, with every text 40%
    // longer: each label shows all of its text (on one line or wrapped), each button's text
    // fits it, and no two widgets of one layout lie over each other.
    void longerTextsFit_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("rightToLeft");
        for (const bool rtl : {false, true})
            for (int i = 0; i < pageStates().size(); ++i)
                QTest::addRow("%s%s", pageStates().at(i).name, rtl ? " right to left" : "")
                    << i << rtl;
    }
    void longerTextsFit() {
        QFETCH(int, index);
        QFETCH(bool, rightToLeft);
        const PageState& state = pageStates().at(index);
        QGuiApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        const auto restore =
            qScopeGuard([] { QGuiApplication::setLayoutDirection(Qt::LeftToRight); });
        // Declared before the window, so it outlives it; its destructor takes it off the
        // application if a check returns early.
        LongerTranslator longer;
        // Qt asks the translator installed last first, so this one comes before any catalogue.
        QCoreApplication::installTranslator(&longer);
        // Guards the test itself: should the lengthening stop working, the pages could pass with
        // plain English.
        QCOMPARE(LongerTranslator::lengthened(QStringLiteral("Continue")).size(), 12);

        TempHome home;
        FakeDesktop desktop;
        StagedModel model(&desktop);
        model.setStep(state.step);
        MainWindow window(&model, true);
        window.resize(900, 620);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The check the page starts on arrival ends before the page is staged.
        QTRY_VERIFY_WITH_TIMEOUT(!model.checking(), 60'000);
        state.setUp(model, home);
        settle();
        // A layout that needs more room would make the window grow, and then nothing would be cut
        // off. The unchanged size shows that the faults are measured at the size under test.
        QCOMPARE(window.size(), QSize(900, 620));

        // Gathered before the translator goes, because removing it sends a language change on
        // which widgets may set their texts anew.
        const QStringList faults = layoutFaults(&window);
        QCoreApplication::removeTranslator(&longer);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestTranslations)
#include "test_translations.moc"
