#include "build/line_splitter.h"

#include <QtTest>

using namespace kvn;

// The byte stream of a run, cut into chunks wherever the reads happened to fall.
class TestBuildLines : public QObject {
    Q_OBJECT
private slots:
    void splitsAtLineFeedsOnly_data() {
        QTest::addColumn<QByteArrayList>("chunks");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("rest");
        const QString fffd(QChar(0xFFFD));
        QTest::newRow("several lines in one chunk")
            << QByteArrayList{"a\nb\nc\n"} << QStringList{"a", "b", "c"} << QString();
        QTest::newRow("a line across chunks")
            << QByteArrayList{"hel", "lo wor", "ld\nnext"} << QStringList{"hello world"}
            << QString("next");
        QTest::newRow("a character across chunks")
            << QByteArrayList{"price \xe2", "\x82", "\xac\n"} << QStringList{"price €"}
            << QString();
        QTest::newRow("CR stays in the line")
            << QByteArrayList{"x\r\n", "a\rb\rc\n"} << QStringList{"x\r", "a\rb\rc"}
            << QString();
        QTest::newRow("empty lines") << QByteArrayList{"\n\n", "\n"}
                                     << QStringList{"", "", ""} << QString();
        QTest::newRow("invalid bytes") << QByteArrayList{"bad \xff\n", "\xc3\n"}
                                       << QStringList{"bad " + fffd, fffd} << QString();
        QTest::newRow("no line feed at all")
            << QByteArrayList{"part one ", "part two"} << QStringList{}
            << QString("part one part two");
        QTest::newRow("invalid rest") << QByteArrayList{"ok\nend \xe2\x82"}
                                      << QStringList{"ok"} << "end " + fffd + fffd;  // per byte
        QTest::newRow("empty chunk") << QByteArrayList{"", "a", "", "\n"} << QStringList{"a"}
                                     << QString();
    }
    void splitsAtLineFeedsOnly() {
        QFETCH(QByteArrayList, chunks);
        QFETCH(QStringList, lines);
        QFETCH(QString, rest);
        LineSplitter splitter;
        QStringList got;
        for (const QByteArray& chunk : chunks) got += splitter.feed(chunk);
        QCOMPARE(got, lines);
        QCOMPARE(splitter.hasRest(), !rest.isEmpty());
        QCOMPARE(splitter.takeRest(), rest);
        QVERIFY(!splitter.hasRest());
        // Empty again: the next bytes start a new line.
        QCOMPARE(splitter.feed(QByteArrayView("z\n")), QStringList{"z"});
    }
};

QTEST_GUILESS_MAIN(TestBuildLines)
#include "test_build_lines.moc"
