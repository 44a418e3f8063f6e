/*
 * Checks how raw program output becomes the styled rows on display, and which lines are marked as
 * errors or warnings. Bytes pass through a LineSplitter, each finished line goes to a
 * TermInterpreter, and describe() flattens the resulting row into a string that a table can hold.
 * Splitter and interpreter both carry state from one call to the next, so a stream needs one of
 * each and its lines must arrive in order. Two smaller tests cover the sharing of plain text and
 * the lineMark rules, without the splitter.
 */
#include "core/runner/line_splitter.h"
#include "core/runner/term_line.h"

#include <QtTest>

using namespace kvn;

namespace {

// Callers check for Kind::none first, since anything that is not indexed is printed as hex here.
// Padding to six digits keeps leading zeros: the parts 1, 2, 3 give #010203.
QString describe(const TermColor& c) {
    if (c.kind == TermColor::Kind::indexed) return QString::number(c.value);
    return QStringLiteral("#%1").arg(c.value, 6, 16, QChar(u'0'));
}

// "text" alone for a row in the default style, else "text | start+length attrs, ...".
QString describe(const TermRow& row) {
    QStringList runs;
    for (const TermRun& r : row.runs) {
        QString s = QStringLiteral("%1+%2").arg(r.start).arg(r.length);
        if (r.style.fg.kind != TermColor::Kind::none) s += " fg=" + describe(r.style.fg);
        if (r.style.bg.kind != TermColor::Kind::none) s += " bg=" + describe(r.style.bg);
        // The letters come out in this fixed order, whatever order the escape sequence set the
        // attributes in.
        if (r.style.flags & TermStyle::bold) s += " b";
        if (r.style.flags & TermStyle::dim) s += " d";
        if (r.style.flags & TermStyle::italic) s += " i";
        if (r.style.flags & TermStyle::underline) s += " u";
        if (r.style.flags & TermStyle::inverse) s += " r";
        runs << s;
    }
    return runs.isEmpty() ? row.text : row.text + " | " + runs.join(", ");
}

// The stream as the app sees it: cut into reads, split at LF, each line interpreted in order,
// the rest (no final LF) last.
QStringList rowsOf(const QByteArray& stream, qsizetype chunk) {
    LineSplitter splitter;
    TermInterpreter term;
    QStringList rows;
    // The last read may be shorter: 5 bytes in chunks of 2 are fed as 2, 2 and 1. Without the min,
    // sliced() would reach past the end.
    for (qsizetype at = 0; at < stream.size(); at += chunk)
        splitter.feed(QByteArrayView(stream).sliced(at, std::min(chunk, stream.size() - at)),
                      [&](const QString& line) { rows << describe(term.line(line)); });
    // A stream that ends in LF leaves no rest and so adds no empty row at the end.
    if (splitter.hasRest()) rows << describe(term.line(splitter.takeRest()));
    return rows;
}

}  // namespace

class TestTermLine : public QObject {
    Q_OBJECT
private slots:
    // Byte input -> the rows shown, whichever way the reads cut the bytes.
    void rows_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("rows");
        const auto row = [](std::initializer_list<const char*> r) {
            QStringList l;
            for (const char* s : r) l << QString::fromUtf8(s);
            return l;
        };
        QTest::newRow("plain") << QByteArray("hello\n") << row({"hello"});
        QTest::newRow("8 colours and reset")
            << QByteArray("a\x1b[31mred\x1b[0m b\n") << row({"ared b | 1+3 fg=1"});
        QTest::newRow("empty reset") << QByteArray("\x1b[1mB\x1b[mn\n") << row({"Bn | 0+1 b"});
        // The bright codes continue the index after the first eight colours: 91 is 9 and 104 is
        // 12. Codes 39 and 49 each reset one side, so y keeps its background.
        QTest::newRow("bright, background") << QByteArray("\x1b[91;104mx\x1b[39my\x1b[49mz\n")
                                            << row({"xyz | 0+1 fg=9 bg=12, 1+1 bg=12"});
        // Code 22 clears bold and dim together; the other three each have a code of their own.
        QTest::newRow("attributes on and off")
            << QByteArray("\x1b[1;2;3;4;7ma\x1b[22mb\x1b[23;24;27mc\n")
            << row({"abc | 0+1 b d i u r, 1+1 i u r"});
        QTest::newRow("256 colours") << QByteArray("\x1b[38;5;208mo\x1b[48;5;22mg\n")
                                     << row({"og | 0+1 fg=208, 1+1 fg=208 bg=22"});
        // The colon form may carry an empty slot after the 2, as in 38:2::1:2:3, or leave it out,
        // as in 48:2:9:8:7; both must give the right three parts.
        QTest::newRow("24-bit, semicolons and colons")
            << QByteArray("\x1b[38;2;255;128;0ma\x1b[38:2::1:2:3mb\x1b[48:2:9:8:7mc\n")
            << row({"abc | 0+1 fg=#ff8000, 1+1 fg=#010203, 2+1 fg=#010203 bg=#090807"});
        // "f.c:3:5:" is 8 characters long, the blank at 8 has the default style and gets no run,
        // and "error: " with its blank fills 9 to 15.
        QTest::newRow("compiler diagnostic")
            << QByteArray(
                   "\x1b[01m\x1b[Kf.c:3:5:\x1b[m\x1b[K \x1b[01;31m\x1b[Kerror: "
                   "\x1b[m\x1b[Kbad\n")
            << row({"f.c:3:5: error: bad | 0+8 b, 9+7 fg=1 b"});
        QTest::newRow("style carries to the next line")
            << QByteArray("\x1b[32mgreen\nstill\x1b[0m\nplain\n")
            << row({"green | 0+5 fg=2", "still | 0+5 fg=2", "plain"});
        // A title or link may end with BEL or with ESC and a backslash, and the text between two
        // link sequences stays. The literals are split because a hex escape takes in every hex
        // digit after it: "\x07a" would be one character.
        QTest::newRow("other escapes removed") << QByteArray(
                                                      "\x1b]0;title\x07"
                                                      "a\x1b]8;;http://x\x1b\\link\x1b]8;;\x1b\\"
                                                      "\x1b(Bb\x1b[2Jc\x1b[?25ld\x1b[5Ae\x1b=f\n")
                                               << row({"alinkbcdef"});
        // The bytes c2 9b are U+009B, which terminals can read as the start of a sequence. Here it
        // is just dropped; otherwise the e after it would be swallowed as the end of that
        // sequence.
        QTest::newRow("control characters removed") << QByteArray(
                                                           "a\x07"
                                                           "b\x01"
                                                           "c\x7f"
                                                           "d\xc2\x9b"
                                                           "e\n")
                                                    << row({"abcde"});
        QTest::newRow("CR progress") << QByteArray("0%\r50%\r100% done\n") << row({"100% done"});
        QTest::newRow("CR overwrites from the start")
            << QByteArray("abcdef\rXY\n") << row({"XYcdef"});
        // CR only moves the cursor back, so without the erase the row would read "doneloading
        // 10%".
        QTest::newRow("CR and erase in line")
            << QByteArray("downloading 10%\r\x1b[Kdone\n") << row({"done"});
        QTest::newRow("CRLF") << QByteArray("one\r\ntwo\r\n") << row({"one", "two"});
        // Style belongs to each character: the two overwritten ones turn green, the other two stay
        // red although a reset came in between.
        QTest::newRow("CR keeps the colours written")
            << QByteArray("\x1b[31mxxxx\x1b[0m\r\x1b[32myy\x1b[0m\n")
            << row({"yyxx | 0+2 fg=2, 2+2 fg=1"});
        // The tab goes to column 8, which puts seven blanks after the a.
        QTest::newRow("tab and backspace")
            << QByteArray("a\tb\n12\b3\n") << row({"a       b", "13"});
        // Columns in the sequence count from 1, so 3G puts X over c. Two to the right Y replaces
        // f, and three back from there Z replaces d.
        QTest::newRow("cursor column and moves")
            << QByteArray("abcdef\x1b[3GX\x1b[2CY\x1b[3DZ\n") << row({"abXZeY"});
        QTest::newRow("sequence cut at the end of the stream")
            << QByteArray("ok\n\x1b[3") << row({"ok", ""});
        // An unfinished sequence outlives its line: 3 and 1 join to 31, red. An unfinished title
        // does not, as the row after next shows, or it would swallow the lines that follow.
        QTest::newRow("sequence cut at the line's end continues on the next")
            << QByteArray("a\x1b[3\n1mb\x1b[m\n") << row({"a", "b | 0+1 fg=1"});
        QTest::newRow("unterminated title ends with its line")
            << QByteArray("\x1b]0;never closed\nnext\n") << row({"", "next"});
        // Runs count characters, not bytes: the euro sign takes three bytes but its run is 0+1.
        // The invalid byte ff becomes U+FFFD.
        QTest::newRow("UTF-8 around escapes") << QByteArray("\x1b[33m\xe2\x82\xac\x1b[0m \xff\n")
                                              << row({"\xe2\x82\xac \xef\xbf\xbd | 0+1 fg=3"});
        // Read as plain style codes, these would switch on underline and dim for A, and bold for
        // B.
        QTest::newRow("private and intermediate m are not colours")
            << QByteArray("\x1b[>4;2mA\x1b[1 mB\n") << row({"AB"});
        // The x lands after 12 * 8 + 8 = 104 blanks instead of 99999999, so a short line cannot
        // demand a huge row.
        QTest::newRow("huge cursor move is bounded")
            << QByteArray("\x1b[99999999Cx\n")
            << row({QByteArray(12 * 8 + 8, ' ').append('x').constData()});
    }
    void rows() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, rows);
        // Trying every read size puts a cut at each place in the bytes, also inside an escape
        // sequence or a UTF-8 character; the rows must not change.
        for (qsizetype chunk = 1; chunk <= bytes.size(); ++chunk)
            QCOMPARE(rowsOf(bytes, chunk), rows);
    }

    void plainLinesShareTheirText() {
        TermInterpreter term;
        const QString raw = QString::number(12345) + " nothing to interpret";
        const TermRow row = term.line(raw);
        // Comparing the text would also pass for a deep copy; this demands the same buffer.
        QVERIFY(row.text.isSharedWith(raw));
        QVERIFY(row.runs.isEmpty());
    }

    void marks_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("mark");
        const int none = int(LineMark::none), error = int(LineMark::error),
                  warning = int(LineMark::warning);
        // A bare "error:" counts only at the very start of the line. Elsewhere it needs a file and
        // a line number before it, with the column optional, which is why "ld: error:" gets no
        // mark.
        QTest::newRow("error at the start") << "error: link failed" << error;
        QTest::newRow("gcc error") << "src/a b.c:12:5: error: expected ';'" << error;
        QTest::newRow("no column") << "main.c:3: error: x" << error;
        QTest::newRow("fatal") << "x.cpp:1:10: fatal error: y.h: No such file" << error;
        QTest::newRow("warning") << "lib/x.cc:7:1: warning: unused [-Wunused]" << warning;
        QTest::newRow("note") << "x.c:1:1: note: declared here" << none;
        QTest::newRow("no location") << "ld: error: undefined symbol" << none;
        QTest::newRow("capital") << "Error: nope" << none;
        QTest::newRow("indented") << "  x.c:1:1: error: y" << none;
        QTest::newRow("not a line number") << "x.c:abc: error: y" << none;
    }
    void marks() {
        QFETCH(QString, line);
        QFETCH(int, mark);
        QCOMPARE(int(lineMark(line)), mark);
    }
};

QTEST_MAIN(TestTermLine)
#include "test_term_line.moc"
