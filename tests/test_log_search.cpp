/*
 * Exercises LogSearch on small in-memory line lists. Each test sets a needle, searches through a
 * callback that returns a line by index, then checks the matches and which one is current. Matches
 * are compared as one compact string, so position, order and current mark are checked together.
 * Setting a needle is followed by a search before results are read.
 */
#include "gui/pages/log_search.h"

#include <QtTest>

using namespace kvn;

namespace {

// "line:start" per match, "!" after the current one.
QString describe(const LogSearch& s) {
    QStringList out;
    for (int i = 0; i < s.count(); ++i) {
        const LogSearch::Match& m = s.matches()[size_t(i)];
        out << QStringLiteral("%1:%2%3").arg(m.line).arg(m.start).arg(i == s.current() ? "!" : "");
    }
    return out.join(' ');
}

// The callable holds a reference to the list and hands out references into it, so the list must
// outlive each search that uses it.
LogSearch::TextOf textOf(const QStringList& lines) {
    return [&lines](int i) -> const QString& { return lines.at(i); };
}

}  // namespace

class TestLogSearch : public QObject {
    Q_OBJECT
private slots:
    // Case-insensitive, every match on a line, and stepping round both ends.
    void findsAndSteps() {
        const QStringList lines{"Needle", "none", "a needle, a NEEDLE", "needl"};
        LogSearch s;
        s.setNeedle("needle");
        s.search(int(lines.size()), textOf(lines));
        QCOMPARE(describe(s), QStringLiteral("0:0 2:2 2:12"));
        s.selectFrom(1);
        QCOMPARE(s.current(), 1);
        s.next();
        // From index 1 the first step reaches 2, the last match, and this one wraps to 0.
        s.next();
        QCOMPARE(s.current(), 0);
        s.previous();
        QCOMPARE(describe(s), QStringLiteral("0:0 2:2 2:12!"));
        s.selectFrom(3);  // none after: the first
        QCOMPARE(s.current(), 0);
        s.clear();
        QCOMPARE(s.count(), 0);
        QVERIFY(!s.currentMatch());
        s.next();
        // With no matches, stepping must leave the current index at -1 rather than wrap to 0.
        QCOMPARE(s.current(), -1);
    }

    void stopsAtTheCap() {
        // The first line alone exceeds the cap, so the match on the second line must never be
        // recorded.
        const QStringList lines{QString(LogSearch::kMaxMatches + 5, 'x'), "x"};
        LogSearch s;
        s.setNeedle("X");
        s.search(int(lines.size()), textOf(lines));
        QCOMPARE(s.count(), LogSearch::kMaxMatches);
        QVERIFY(s.capped());
        QCOMPARE(s.matches().back().line, 0);
        // Matches do not overlap: kMaxMatches + 5 characters hold about half as many separate
        // pairs, below the cap, while overlapping ones would number kMaxMatches + 4. The new
        // search must also drop the earlier capped flag.
        s.setNeedle("xx");
        s.search(int(lines.size()), textOf(lines));
        QVERIFY(!s.capped());
    }

    // New lines while finding: the current match stays current where it moved to, else the
    // first match is.
    void keepsTheCurrentMatchAsLinesChange_data() {
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("cut");
        QTest::addColumn<QString>("found");
        QTest::newRow("appended") << QStringList{"ab", "x ab", "ab", "ab"} << 0
                                  << "0:0 1:2! 2:0 3:0";
        // One line left the front, so the current match 1:2 is now 0:2; the earlier match 0:0 went
        // with its line.
        QTest::newRow("front cut") << QStringList{"x ab", "ab", "ab"} << 1 << "0:2! 1:0 2:0";
        // Cutting two lines removes the current match's own line, so the first remaining match
        // becomes current.
        QTest::newRow("current cut") << QStringList{"ab", "ab"} << 2 << "0:0! 1:0";
        QTest::newRow("gone") << QStringList{"none"} << 0 << "";
    }
    void keepsTheCurrentMatchAsLinesChange() {
        QFETCH(QStringList, after);
        QFETCH(int, cut);
        QFETCH(QString, found);
        const QStringList before{"ab", "x ab", "ab"};
        LogSearch s;
        s.setNeedle("ab");
        s.search(int(before.size()), textOf(before));
        s.selectFrom(1);
        QCOMPARE(describe(s), QStringLiteral("0:0 1:2! 2:0"));
        s.research(int(after.size()), textOf(after), cut, false);
        QCOMPARE(describe(s), found);
    }
};

QTEST_MAIN(TestLogSearch)
#include "test_log_search.moc"
