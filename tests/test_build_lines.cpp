/*
 * Checks how raw output bytes become text lines, using data-driven tests whose rows pair input
 * bytes with expected text. The decoding test compares decodeUtf8 with a LineSplitter fed the same
 * bytes whole and one at a time. The other two feed a splitter chunk by chunk, collect the lines
 * that feed() returns, and then call takeRest() for text that no line feed has ended yet. The last
 * one also passes the lines through a TermInterpreter, because carriage returns are still in them
 * when they leave the splitter.
 */
#include "core/runner/line_splitter.h"
#include "core/runner/term_line.h"
#include "core/runner/utf8.h"

#include <QtTest>

using namespace kvn;

// The byte stream of a run, cut into chunks wherever the reads happened to fall.
class TestBuildLines : public QObject {
    Q_OBJECT
private slots:
    // Each maximal invalid sequence gives one U+FFFD, and a byte-order mark stays (the
    // expectations are what Python's bytes.decode("utf-8", "replace") gives). "~" is U+FFFD.
    void decoding_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        const QString bom(QChar(0xFEFF));
        QTest::newRow("valid") << QByteArray("caf\xc3\xa9 \xf0\x9f\x99\x82") << "café 🙂";
        QTest::newRow("leading mark") << QByteArray("\xef\xbb\xbf[1/13] x") << bom + "[1/13] x";
        // The literal is split because a hex escape takes in every hex digit that follows: "\xbfa"
        // would be read as one escape, not as BF and then the letter a.
        QTest::newRow("two leading marks") << QByteArray(
                                                  "\xef\xbb\xbf\xef\xbb\xbf"
                                                  "a")
                                           << bom + bom + "a";
        QTest::newRow("mark after invalid byte") << QByteArray("\xff\xef\xbb\xbf") << "~" + bom;
        QTest::newRow("cut 3-byte character") << QByteArray("a\xe2\x82") << "a~";
        // F0 9F 99 is a valid start that lacks its fourth byte, so the three bytes give one mark
        // together, and the z that broke the sequence is kept.
        QTest::newRow("cut 4-byte character") << QByteArray("a\xf0\x9f\x99z") << "a~z";
        QTest::newRow("cut, then a new lead") << QByteArray("\xe2\x82\xe2\x82\xac") << "~€";
        QTest::newRow("lone continuations") << QByteArray("\x80\xbf") << "~~";
        QTest::newRow("FF and FE") << QByteArray("\xff\xfe") << "~~";
        QTest::newRow("overlong C0 80") << QByteArray("\xc0\x80") << "~~";
        // After E0 the second byte must be A0 to BF, so E0 is already invalid by itself. Each 80
        // is then a lone continuation, which makes three marks rather than one.
        QTest::newRow("overlong E0 80 80") << QByteArray("\xe0\x80\x80") << "~~~";
        QTest::newRow("surrogate ED A0 80") << QByteArray("\xed\xa0\x80") << "~~~";
        QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << "~~~~";
        QTest::newRow("F5 lead") << QByteArray("\xf5\x80") << "~~";
        QTest::newRow("highest code point")
            << QByteArray("\xf4\x8f\xbf\xbf") << QString::fromUcs4(U"\U0010FFFF");
        QTest::newRow("cut before ASCII") << QByteArray(
                                                 "\xf0\x9f\x99"
                                                 "A\xc3")
                                          << "~A~";
        // The explicit length 3 is needed because a QByteArray built from a bare literal ends at
        // the first NUL.
        QTest::newRow("NUL kept") << QByteArray("a\0\xff", 3) << QString("a") + QChar(0) + "~";
    }
    void decoding() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        // The tilde stands for U+FFFD in the expectations, so a row can't expect a real tilde.
        text.replace(u'~', QChar(0xFFFD));
        QCOMPARE(decodeUtf8(bytes), text);
        // Lines decode alike, whole or fed byte by byte.
        LineSplitter whole;
        QCOMPARE(whole.feed(bytes + '\n'), QStringList{text});
        LineSplitter bytewise;
        QStringList lines;
        // Each view covers only the loop's own one-byte copy, so the splitter has to carry an
        // unfinished character over from one call to the next.
        for (const char c : bytes + '\n') lines += bytewise.feed(QByteArrayView(&c, 1));
        QCOMPARE(lines, QStringList{text});
    }

    void splitsAtLineFeedsOnly_data() {
        QTest::addColumn<QByteArrayList>("chunks");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("rest");
        const QString fffd(QChar(0xFFFD));
        QTest::newRow("several lines in one chunk")
            << QByteArrayList{"a\nb\nc\n"} << QStringList{"a", "b", "c"} << QString();
        QTest::newRow("a line across chunks") << QByteArrayList{"hel", "lo wor", "ld\nnext"}
                                              << QStringList{"hello world"} << QString("next");
        // The euro sign is E2 82 AC, here one byte per chunk. Decoding each chunk by itself would
        // give replacement marks instead.
        QTest::newRow("a character across chunks") << QByteArrayList{"price \xe2", "\x82", "\xac\n"}
                                                   << QStringList{"price €"} << QString();
        QTest::newRow("CR stays in the line")
            << QByteArrayList{"x\r\n", "a\rb\rc\n"} << QStringList{"x\r", "a\rb\rc"} << QString();
        QTest::newRow("empty lines")
            << QByteArrayList{"\n\n", "\n"} << QStringList{"", "", ""} << QString();
        QTest::newRow("invalid bytes") << QByteArrayList{"bad \xff\n", "\xc3\n"}
                                       << QStringList{"bad " + fffd, fffd} << QString();
        QTest::newRow("no line feed at all") << QByteArrayList{"part one ", "part two"}
                                             << QStringList{} << QString("part one part two");
        QTest::newRow("invalid rest") << QByteArrayList{"ok\nend \xe2\x82"} << QStringList{"ok"}
                                      << "end " + fffd;  // one cut character
        QTest::newRow("empty chunk")
            << QByteArrayList{"", "a", "", "\n"} << QStringList{"a"} << QString();
    }
    void splitsAtLineFeedsOnly() {
        QFETCH(QByteArrayList, chunks);
        QFETCH(QStringList, lines);
        QFETCH(QString, rest);
        LineSplitter splitter;
        QStringList got;
        for (const QByteArray& chunk : chunks) got += splitter.feed(chunk);
        QCOMPARE(got, lines);
        // hasRest() is asked before takeRest(), since taking the rest empties the splitter.
        QCOMPARE(splitter.hasRest(), !rest.isEmpty());
        QCOMPARE(splitter.takeRest(), rest);
        QVERIFY(!splitter.hasRest());
        // Empty again: the next bytes start a new line.
        QCOMPARE(splitter.feed(QByteArrayView("z\n")), QStringList{"z"});
    }

    // Output without line feeds is bounded as it waits, whatever the chunks, and a line
    // rewritten with CR still ends showing its latest text. "…" is the cut mark.
    void boundsWhatWaits_data() {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QStringList>("shown");  // the lines as a terminal shows them; last: rest
        const qsizetype max = LineSplitter::kMaxLineBytes;
        const QString a(max, u'a');
        QByteArray progress;
        for (int i = 0; i <= 3000; ++i) progress += "\rReceiving objects: " + QByteArray::number(i);
        QTest::newRow("a long line is cut and marked") << QByteArray(3 * max, 'a') + "\nnext\n"
                                                       << QStringList{a + "…", "next", ""};
        // The bound is in bytes: the three-byte euro sign would end at max + 2, so the cut falls
        // before it, at max - 1.
        QTest::newRow("cut at a character's start")
            << QByteArray(max - 1, 'a') + "\xe2\x82\xac tail\n"
            << QStringList{QString(max - 1, u'a') + "…", ""};
        // Here max - 3 letters and the three bytes of the euro sign fill the bound exactly, so
        // only " tail" is lost.
        QTest::newRow("a whole character at the bound stays")
            << QByteArray(max - 3, 'a') + "\xe2\x82\xac tail\n"
            << QStringList{QString(max - 3, u'a') + "€…", ""};
        QTest::newRow("progress rewrites, then a line feed")
            << progress + "\ndone\n"
            << QStringList{"Receiving objects: 3000", "done", ""};
        QTest::newRow("progress still being written")
            << progress << QStringList{"Receiving objects: 3000"};
        // The cut mark outlives the rewrite: "done" is short, but bytes of this line were dropped
        // before it.
        QTest::newRow("a rewrite after a cut") << QByteArray(2 * max, 'a') + "\rdone\n"
                                               << QStringList{"done…", ""};
        QTest::newRow("no line feed ever")
            << QByteArray(5 * max, 'b') << QStringList{QString(max, u'b') + "…"};
    }
    void boundsWhatWaits() {
        QFETCH(QByteArray, stream);
        QFETCH(QStringList, shown);
        QStringList first;
        // The first size passes the stream in one piece, and its result is the reference for the
        // others. Sizes 1 and 7 also cut inside characters.
        for (const qsizetype size : {stream.size(), qsizetype(1), qsizetype(7), qsizetype(4097)}) {
            LineSplitter splitter;
            QStringList lines;
            for (qsizetype at = 0; at < stream.size(); at += size) {
                lines += splitter.feed(
                    QByteArrayView(stream).sliced(at, qMin(size, stream.size() - at)));
                // Checked after every chunk, so the bound holds while text waits and not just at
                // the end. The extra 3 bytes are the UTF-8 length of the cut mark.
                QVERIFY(splitter.rest().toUtf8().size() <= LineSplitter::kMaxLineBytes + 3);
            }
            // The rest is added even when empty, which is why rows ending in a line feed expect a
            // final "".
            lines << splitter.takeRest();
            if (first.isEmpty()) first = lines;
            QCOMPARE(lines, first);  // the same however the stream was cut
        }
        QStringList got;
        TermInterpreter term;
        for (const QString& line : first) got << term.line(line).text;
        QCOMPARE(got, shown);
    }
};

QTEST_GUILESS_MAIN(TestBuildLines)
#include "test_build_lines.moc"
