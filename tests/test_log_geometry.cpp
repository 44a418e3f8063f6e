#include "gui/pages/log_geometry.h"

#include <QtTest>

using namespace kvn;

namespace {

using E = LogElision;

// A huge line of 30000 characters: 4000 drawn, 24000 left out, the last 2000 drawn.
constexpr int kHuge = 30000;
const QString kHugeGap =
    QStringLiteral(" \u2026 24,000 more characters (select across or Copy all) \u2026 ");
const int G = int(kHugeGap.size());

QString hugeText() {
    QString t;
    t.reserve(kHuge);
    for (int i = 0; i < kHuge; ++i) t += QChar(u'a' + i % 26);
    return t;
}

// "start+length" per piece, "*" after the gap marker, "/" before a piece's non-default style.
QString describe(const QList<E::Piece>& pieces) {
    QStringList out;
    for (const E::Piece& p : pieces)
        out << QStringLiteral("%1+%2%3%4")
                   .arg(p.start)
                   .arg(p.length)
                   .arg(p.gap ? "*" : "")
                   .arg(p.style.isDefault() ? "" : "/b");
    return out.join(' ');
}

// "s+l s+l": bold runs.
QList<TermRun> runsOf(const QString& written) {
    QList<TermRun> runs;
    TermStyle bold;
    bold.flags = TermStyle::bold;
    for (const QString& r : written.split(' ', Qt::SkipEmptyParts)) {
        const QStringList sl = r.split('+');
        runs.append({sl[0].toInt(), sl[1].toInt(), bold});
    }
    return runs;
}

// 10 columns of 10 by 20 pixels.
constexpr int kCols = 10;
constexpr int kViewportWidth = LogGeometry::kGutter + 2 + kCols * 10;

// Lines of 0, 10 (fills its row), 11 (one over), 25 characters and a huge one: rows from 0,
// 1, 2, 4 and 7.
LogGeometry wrapped() {
    LogGeometry g;
    g.setCell(10, 20);
    g.layout(kViewportWidth, {0, 10, 11, 25, kHuge});
    return g;
}

}  // namespace

class TestLogGeometry : public QObject {
    Q_OBJECT
private slots:
    void hugeLinesDrawStartGapAndEnd_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("huge");
        QTest::newRow("empty") << 0 << false;
        QTest::newRow("at the limit") << E::kHugeLine << false;
        QTest::newRow("one over") << E::kHugeLine + 1 << true;
        QTest::newRow("huge") << kHuge << true;
    }
    void hugeLinesDrawStartGapAndEnd() {
        QFETCH(int, length);
        QFETCH(bool, huge);
        const QString full = hugeText().left(length);
        const QString drawn = E::drawnText(full);
        QCOMPARE(E::drawnLength(length), int(drawn.size()));
        if (!huge) {
            QCOMPARE(drawn, full);
            return;
        }
        const QString gap = E::gapText(length);
        QCOMPARE(drawn, full.left(E::kHugeHead) + gap + full.right(E::kHugeTail));
        QVERIFY(gap.contains(QLocale(QLocale::English).toString(E::hiddenLength(length)) +
                             " more characters"));
        // Every drawn character outside the marker is the full text's at the mapped offset,
        // both ways.
        for (int d = 0; d < drawn.size(); ++d) {
            if (E::inGap(length, d)) continue;
            const int f = E::drawnToFull(length, d, false);
            QCOMPARE(drawn.at(d), full.at(f));
            QCOMPARE(E::fullToDrawn(length, f), d);
        }
    }

    // Drawn offsets to full ones at the edges of the gap; a selection edge on the marker takes
    // all of it (its start from the left, its end from the right).
    void drawnToFull_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("drawn");
        QTest::addColumn<bool>("atEnd");
        QTest::addColumn<int>("full");
        QTest::newRow("short") << 100 << 50 << false << 50;
        QTest::newRow("short, past the end") << 100 << 150 << true << 100;
        QTest::newRow("head's end") << kHuge << 4000 << true << 4000;
        QTest::newRow("marker's start, from") << kHuge << 4001 << false << 4000;
        QTest::newRow("marker's start, to") << kHuge << 4001 << true << 28000;
        QTest::newRow("marker's last, to") << kHuge << 4000 + G - 1 << true << 28000;
        QTest::newRow("tail's start") << kHuge << 4000 + G << false << 28000;
        QTest::newRow("tail's second") << kHuge << 4001 + G << false << 28001;
        QTest::newRow("line's end") << kHuge << 6000 + G << true << kHuge;
        QTest::newRow("past the end") << kHuge << 7000 + G << true << kHuge;
    }
    void drawnToFull() {
        QFETCH(int, length);
        QFETCH(int, drawn);
        QFETCH(bool, atEnd);
        QFETCH(int, full);
        QCOMPARE(E::drawnToFull(length, drawn, atEnd), full);
    }

    // Full offsets (a find match's ends) to drawn ones: whatever is left out is at the marker.
    void fullToDrawn_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("full");
        QTest::addColumn<int>("drawn");
        QTest::newRow("short") << 100 << 99 << 99;
        QTest::newRow("head's end") << kHuge << 4000 << 4000;
        QTest::newRow("first left out") << kHuge << 4001 << 4000;
        QTest::newRow("last left out") << kHuge << 27999 << 4000;
        QTest::newRow("tail's start") << kHuge << 28000 << 4000 + G;
        QTest::newRow("line's end") << kHuge << kHuge << 6000 + G;
    }
    void fullToDrawn() {
        QFETCH(int, length);
        QFETCH(int, full);
        QFETCH(int, drawn);
        QCOMPARE(E::fullToDrawn(length, full), drawn);
    }

    void gapTextSaysHowManyAreLeftOut() {
        QCOMPARE(E::gapText(kHuge), kHugeGap);
        QVERIFY(!E::inGap(kHuge, 3999));
        QVERIFY(E::inGap(kHuge, 4000));
        QVERIFY(E::inGap(kHuge, 4000 + G - 1));
        QVERIFY(!E::inGap(kHuge, 4000 + G));
        QVERIFY(!E::inGap(E::kHugeLine, 4000));
    }

    // Styled runs in drawn offsets: cut at the head's end and the tail's start, dropped when
    // left out, and the marker in order among them.
    void pieces_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("runs");
        QTest::addColumn<QString>("pieces");
        const QString tail = QString::number(4000 + G);
        const QString marker = QStringLiteral("4000+%1*").arg(G);
        QTest::newRow("short line, as they are") << 100 << "0+3 50+50"
                                                 << "0+3/b 50+50/b";
        QTest::newRow("huge, no runs") << kHuge << "" << marker;
        QTest::newRow("in the head") << kHuge << "10+5"
                                     << "10+5/b " + marker;
        QTest::newRow("across the head's end") << kHuge << "3990+20"
                                               << "3990+10/b " + marker;
        QTest::newRow("left out") << kHuge << "5000+100" << marker;
        QTest::newRow("across the tail's start")
            << kHuge << "27990+20" << marker + " " + tail + "+10/b";
        QTest::newRow("the whole line") << kHuge << "0+30000"
                                        << "0+4000/b " + marker + " " + tail + "+2000/b";
    }
    void pieces() {
        QFETCH(int, length);
        QFETCH(QString, runs);
        QFETCH(QString, pieces);
        QCOMPARE(describe(E::pieces(length, runsOf(runs))), pieces);
    }

    void wrapsAtTheColumns() {
        const LogGeometry g = wrapped();
        QCOMPARE(g.cols(), kCols);
        QCOMPARE(g.lineCount(), 5);
        QList<int> starts;
        for (int i = 0; i <= g.lineCount(); ++i) starts << g.rowStart(i);
        const int hugeRows = (6000 + G + kCols - 1) / kCols;
        QCOMPARE(starts, (QList<int>{0, 1, 2, 4, 7, 7 + hugeRows}));
        QCOMPARE(g.rowCount(), 7 + hugeRows);
        QCOMPARE(g.lineRect(2, 1, kViewportWidth), QRect(0, 20, kViewportWidth, 40));
        QCOMPARE(g.lineRect(5, 0, kViewportWidth), QRect());
        QCOMPARE(g.visibleRows(70), 3);
        QCOMPARE(g.visibleRows(5), 1);

        // Too narrow still wraps at a few columns.
        LogGeometry narrow;
        narrow.setCell(10, 20);
        narrow.layout(20, {20});
        QCOMPARE(narrow.cols(), LogGeometry::kMinCols);
        QCOMPARE(narrow.rowCount(), 3);
    }

    // Places to rows and back; a line's end stays on its last row.
    void rowOf_data() {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("rowStartOffset");
        QTest::newRow("empty line") << 0 << 0 << 0 << 0 << 0;
        QTest::newRow("end of a full row") << 1 << 10 << 1 << 10 << 0;
        QTest::newRow("second row's start") << 2 << 10 << 3 << 0 << 10;
        QTest::newRow("second row's end") << 2 << 11 << 3 << 1 << 10;
        QTest::newRow("third row") << 3 << 23 << 6 << 3 << 20;
    }
    void rowOf() {
        QFETCH(int, line);
        QFETCH(int, offset);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, rowStartOffset);
        const LogGeometry g = wrapped();
        QCOMPARE(g.rowOf({line, offset}), row);
        QCOMPARE(g.columnOf({line, offset}), column);
        QCOMPARE(g.lineOfRow(row), line);
        QCOMPARE(g.rowStartPos(row), (LogPos{line, rowStartOffset}));
        // The point of a place hits it again, scrolled or not.
        for (const int top : {0, row})
            QCOMPARE(g.hitTest(g.pointOf({line, offset}, top), top), (LogPos{line, offset}));
    }

    // Viewport points to places: rows clamp to the log, columns to the row, offsets to the
    // line; above the viewport is the row before the top.
    void hitTest_data() {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("offset");
        const int x0 = LogGeometry::kGutter;
        QTest::newRow("a column") << QPoint(x0 + 30, 85) << 0 << 3 << 3;
        QTest::newRow("past a short row") << QPoint(x0 + 90, 65) << 0 << 2 << 11;
        QTest::newRow("rounds to the nearer edge") << QPoint(x0 + 36, 85) << 0 << 3 << 4;
        QTest::newRow("left of the text") << QPoint(0, 85) << 0 << 3 << 0;
        QTest::newRow("right of the text") << QPoint(1000, 85) << 0 << 3 << 10;
        QTest::newRow("scrolled") << QPoint(x0 + 20, 5) << 5 << 3 << 12;
        QTest::newRow("above, scrolled") << QPoint(x0 + 20, -3) << 5 << 3 << 2;
        QTest::newRow("above the first row") << QPoint(x0 + 20, -3) << 0 << 0 << 0;
        QTest::newRow("below the last row") << QPoint(1000, 1000000) << 0 << 4 << 6000 + G;
    }
    void hitTest() {
        QFETCH(QPoint, point);
        QFETCH(int, top);
        QFETCH(int, line);
        QFETCH(int, offset);
        QCOMPARE(wrapped().hitTest(point, top), (LogPos{line, offset}));
    }

    // Offsets in the drawn lines joined by LF ("abc", "", "hello", huge) and places.
    void joinedOffsets_data() {
        QTest::addColumn<int>("joined");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("back");  // the offset of the place found
        QTest::newRow("start") << 0 << 0 << 0 << 0;
        QTest::newRow("first line's end") << 3 << 0 << 3 << 3;
        QTest::newRow("empty line") << 4 << 1 << 0 << 4;
        QTest::newRow("after an empty line") << 5 << 2 << 0 << 5;
        QTest::newRow("into the huge line") << 12 << 3 << 1 << 12;
        QTest::newRow("past the end") << 1000000 << 3 << 6000 + G << 11 + 6000 + G;
        QTest::newRow("before the start") << -4 << 0 << 0 << 0;
    }
    void joinedOffsets() {
        QFETCH(int, joined);
        QFETCH(int, line);
        QFETCH(int, offset);
        QFETCH(int, back);
        LogGeometry g;
        g.layout(kViewportWidth, {3, 0, 5, kHuge});
        QCOMPARE(g.posOfJoinedOffset(joined), (LogPos{line, offset}));
        QCOMPARE(g.joinedOffset({line, offset}), back);
    }

    void clampsPlacesToTheLines() {
        const LogGeometry g = wrapped();
        QCOMPARE(g.clamp({-1, -5}), (LogPos{0, 0}));
        QCOMPARE(g.clamp({2, 50}), (LogPos{2, 11}));
        QCOMPARE(g.clamp({9, 3}), (LogPos{4, 3}));
        const LogGeometry none;
        QCOMPARE(none.clamp({2, 3}), LogPos{});
        QCOMPARE(none.hitTest(QPoint(50, 50), 0), LogPos{});
        QCOMPARE(none.rowCount(), 0);
    }
};

QTEST_MAIN(TestLogGeometry)
#include "test_log_geometry.moc"
