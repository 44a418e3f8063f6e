// WrapLabel remembers its heights per width and must still give exactly the sizes QLabel
// gives, for every kind of text and after every change: any difference would move a page.

#include "gui/widgets/theme.h"
#include "gui/widgets/wrap_label.h"
#include "support/test_support.h"

#include <QtTest>

using namespace kvn;

namespace {

// One way of setting up a label, applied alike to both labels of a pair. Rows that leave out
// minimumWidth get 0, so no lower limit on the width takes part in their sizes.
struct Setup {
    const char* name;
    QFont font;
    bool wrap;
    Qt::Alignment align;
    int margin, indent;
    QMargins contents;
    int minimumWidth = 0;
};

// Names the failing case, such as "margins and indent, height at 251". The size hints have no
// width of their own, so their checks pass -1.
QString describe(const Setup& s, const char* what, int width) {
    return QStringLiteral("%1, %2 at %3")
        .arg(QString::fromUtf8(s.name), QString::fromUtf8(what))
        .arg(width);
}

}  // namespace

class TestWrapLabel : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the other slots, so the fonts are registered before a setup
    // asks Theme for one.
    void initTestCase() { Theme::registerFonts(); }

    // Each row is a separate run of sizesAreQLabels, which puts its text through eight setups and
    // eight widths: 64 height comparisons per row, besides the two size hints.
    void sizesAreQLabels_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("one word") << QStringLiteral("Continue");
        QTest::newRow("a sentence") << QStringLiteral("Choose a build folder.");
        QTest::newRow("a paragraph") << QStringLiteral(
            "You need your own legally dumped Ember Lattice 1.0.0 (base game, no "
            "update) as an NSP, and your own console's keys (and title keys if "
            "your dump needs them).");
        QTest::newRow("line feeds") << QStringLiteral("First line\nsecond line\n\nafter a gap");
        QTest::newRow("trailing and double spaces")
            << QStringLiteral("spaces  between   and after   ");
        // The path has no space inside it, so at narrow widths the first word is wider than the
        // label.
        QTest::newRow("an unbreakable path") << QStringLiteral(
            "/home/someone/Games/Dumps/EmberLattice-1.0.0-base-game-dump.nsp is missing");
        QTest::newRow("right to left")
            << QStringLiteral("קובץ המשחק חסר: /tmp/a.nsp ובנוסף טקסט ארוך יותר");
        QTest::newRow("mixed scripts and emoji")
            << QStringLiteral("Build folder 構建 папка 🎮 ready, نعم, ελληνικά and more words here");
        QTest::newRow("ampersand") << QStringLiteral("Keys & title keys & fonts");
        QTest::newRow("empty") << QString();
        // A QLabel's default text format detects the tags and lays this row out as rich text, a
        // different path from the plain rows.
        QTest::newRow("rich text")
            << QStringLiteral("<b>Bold</b> and <i>italic</i> words in a line");
        QTest::newRow("a tab") << QStringLiteral(
            "Name:\tvalue that is long enough to wrap somewhere");
    }
    // A failed check returns from the function, so the setups left for that text are not compared,
    // but the other rows still run.
    void sizesAreQLabels() {
        QFETCH(QString, text);
        const Setup setups[] = {
            {"body, wrapping", Theme::system(13.5), true, Qt::AlignLeft, 0, 0, {}},
            {"title font, wrapping", Theme::title(32), true, Qt::AlignLeft, 0, 0, {}},
            {"bold small, one line",
             Theme::system(11, QFont::Bold),
             false,
             Qt::AlignLeft,
             0,
             0,
             {}},
            {"right aligned, wrapping", Theme::system(14), true, Qt::AlignRight, 0, 0, {}},
            {"centred, wrapping",
             Theme::system(13, QFont::DemiBold),
             true,
             Qt::AlignCenter,
             0,
             0,
             {}},
            {"margins and indent", Theme::system(13.5), true, Qt::AlignLeft, 3, 7, {2, 4, 6, 8}},
            {"bottom right, one line",
             Theme::title(17),
             false,
             Qt::AlignRight | Qt::AlignBottom,
             1,
             5,
             {}},
            {"a minimum width", Theme::system(13.5), true, Qt::AlignLeft, 0, 0, {}, 180},
        };
        // Both labels are built anew for each setup, so no height remembered under one setup can
        // help or hurt the next.
        for (const Setup& s : setups) {
            WrapLabel mine(text);
            QLabel theirs(text);
            // The cast gives both list elements one type. It also means the setters are called as
            // QLabel's: a non-virtual setter redeclared in WrapLabel would not be the one used
            // here.
            for (QLabel* l : {static_cast<QLabel*>(&mine), &theirs}) {
                l->setFont(s.font);
                l->setWordWrap(s.wrap);
                l->setAlignment(s.align);
                l->setMargin(s.margin);
                l->setIndent(s.indent);
                l->setContentsMargins(s.contents);
                l->setMinimumWidth(s.minimumWidth);
            }
            QVERIFY2(mine.sizeHint() == theirs.sizeHint(),
                     qPrintable(describe(s, "preferred size", -1)));
            QVERIFY2(mine.minimumSizeHint() == theirs.minimumSizeHint(),
                     qPrintable(describe(s, "minimum size", -1)));
            // The widths run from nothing at all, through ones narrower than a word, to one where
            // even the paragraph needs few lines.
            for (const int width : {0, 1, 37, 100, 251, 400, 640, 2000}) {
                QVERIFY2(mine.heightForWidth(width) == theirs.heightForWidth(width),
                         qPrintable(describe(s, "height", width) +
                                    QStringLiteral(": %1 against %2")
                                        .arg(mine.heightForWidth(width))
                                        .arg(theirs.heightForWidth(width))));
            }
        }
    }

    // Compares one label that lives through all the changes and is measured between them with a
    // new QLabel per step that gets the same changes in one go, unmeasured. At i = 2 that new
    // label gets wrapping, the longer text and the title font.
    void changesAreMeasuredAfresh() {
        // Text, font, wrapping, margins, limits, format and direction each change the heights;
        // after each change the label answers as a QLabel set up that way from the start
        // does, never from what it remembered.
        const std::vector<std::function<void(QLabel*)>> changes{
            [](QLabel* l) { l->setWordWrap(true); },
            [](QLabel* l) {
                // Appends to the current text, so it must run exactly once per label; each fresh
                // label therefore starts from the original text.
                l->setText(l->text() + QStringLiteral(" And a good deal more text."));
            },
            [](QLabel* l) { l->setFont(Theme::title(22)); },
            [](QLabel* l) { l->setMargin(9); },
            [](QLabel* l) { l->setMinimumSize(300, 90); },
            [](QLabel* l) {
                // A negative indent leaves QLabel to work the indent out from its frame, so the
                // two calls are one change.
                l->setFrameStyle(QFrame::Box);
                l->setIndent(-1);
            },
            [](QLabel* l) { l->setLayoutDirection(Qt::RightToLeft); },
            [](QLabel* l) { l->setTextInteractionFlags(Qt::TextSelectableByMouse); },
            [](QLabel* l) { l->setTextFormat(Qt::RichText); },
        };
        const QString text = QStringLiteral("A sentence long enough to wrap across a few lines.");
        WrapLabel mine(text);
        // Measured before the first change, so there is already a height to remember when wrapping
        // is switched on.
        int before = mine.heightForWidth(120);
        for (size_t i = 0; i < changes.size(); ++i) {
            changes[i](&mine);
            QLabel fresh(text);
            for (size_t j = 0; j <= i; ++j) changes[j](&fresh);
            const QString step = QStringLiteral("after change %1").arg(i + 1);
            for (const int width : {60, 120, 500})
                QVERIFY2(mine.heightForWidth(width) == fresh.heightForWidth(width),
                         qPrintable(step + QStringLiteral(", width %1").arg(width)));
            // Step 1 is the longer text, and before holds the wrapped height from step 0. The
            // label must really grow, which agreement between the two labels alone would not show.
            if (i == 1) QVERIFY(mine.heightForWidth(120) > before);
            before = mine.heightForWidth(120);
        }
    }
};

// Supplies the application object that must exist before a widget is constructed.
QTEST_MAIN(TestWrapLabel)
#include "test_wrap_label.moc"
