// The terminal front end's pure decisions: what the status line keeps at a width, and how a
// command line is read (the nearest name offered for a slip).
#include "cli/args.h"
#include "cli/choices.h"
#include "cli/cli.h"
#include "cli/console.h"
#include "cli/failing_lines.h"
#include "core/model/model.h"
#include "support/test_support.h"

#include <QtTest>

// Checks the text decisions of the command line against tables of rows: the status line at a given
// width, offered names, argument problems, input problems, the front end chosen, the lines kept
// from a failed build, and help width. Qt Test runs a test slot once for each row that its
// matching `_data` slot adds, and `QFETCH` reads the row's columns by name. Rows share no state;
// tests that need a home folder or an environment variable set it up inside the slot. The metatype
// declaration lets a whole `StatusLine` be such a column.
Q_DECLARE_METATYPE(kvn::cli::StatusLine)

using namespace kvn::cli;

namespace {

// Fills in a line in the stage phase. The stage count is not set here, yet the expected texts say
// 13, so a change in the number of stages changes those texts, the percentages and the bars. An
// empty `left` means no estimate.
StatusLine atStage(qint64 index, const QString& name, int done, const QString& elapsed,
                   const QString& left) {
    StatusLine line;
    line.phase = StatusLine::Phase::stage;
    line.stageIndex = index;
    line.stageName = name;
    line.stagesDone = done;
    line.elapsed = elapsed;
    line.left = left;
    return line;
}

}  // namespace

// Qt Test pairs the slots by name alone: `x_data` feeds `x`. Rename both together, or `QFETCH`
// finds no columns.
class TestCliWords : public QObject {
    Q_OBJECT

private slots:
    void statusLineFitsTheWidth_data() {
        QTest::addColumn<StatusLine>("line");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        // Three of 13 stages is 23.08%, shown as 23%. The bar rounds down: 20 * 3 / 13 = 4.6 gives
        // four marks, and 10 * 3 / 13 = 2.3 gives two at half width.
        const StatusLine toolchain = atStage(4, QStringLiteral("toolchain"), 3,
                                             QStringLiteral("3:12"), QStringLiteral("26 min"));
        const StatusLine noEstimate =
            atStage(4, QStringLiteral("toolchain"), 3, QStringLiteral("3:12"), QString());
        // This form is 86 characters long. The limit is width - 1, so it fits here (119) but not
        // at width 80 (79), where halving the bar brings it to 76.
        QTest::newRow("wide: everything")
            << toolchain << 120
            << "Stage 4 of 13: toolchain  [####----------------]  23%  3:12 elapsed, about 26 "
               "min left";
        QTest::newRow("80: the bar at half its width")
            << toolchain << 80
            << "Stage 4 of 13: toolchain  [##--------]  23%  3:12 elapsed, about 26 min left";
        // Without the estimate the full bar takes 67 characters, so the bar is halved for lack of
        // room and not because the width is 80.
        QTest::newRow("80 without an estimate: the whole bar")
            << noEstimate << 80
            << "Stage 4 of 13: toolchain  [####----------------]  23%  3:12 elapsed";
        QTest::newRow("66: the bar goes first")
            << toolchain << 66 << "Stage 4 of 13: toolchain  23%  3:12 elapsed, about 26 min left";
        // An exact fit: the text has 49 characters and 49 are allowed. The rows for 40 (39
        // characters) and 20 (19 characters) also sit right on their limit, so being off by one in
        // the width rule shows up in them.
        QTest::newRow("50: then the estimate is shortened")
            << toolchain << 50 << "Stage 4 of 13: toolchain  23%  3:12, ~26 min left";
        QTest::newRow("40: then the label")
            << toolchain << 40 << "4/13 toolchain  23%  3:12, ~26 min left";
        QTest::newRow("30: then the estimate goes")
            << toolchain << 30 << "4/13 toolchain  23%  3:12";
        QTest::newRow("20: then the time") << toolchain << 20 << "4/13 toolchain  23%";
        QTest::newRow("16: the label alone") << toolchain << 16 << "4/13 toolchain";
        // Nine characters are allowed and the dots take three of them, which leaves six for the
        // label "4/13 toolchain".
        QTest::newRow("10: cut") << toolchain << 10 << "4/13 t...";
        // With two characters allowed there is no room for the dots, so the label is simply cut
        // off.
        QTest::newRow("3: nothing to cut with") << toolchain << 3 << "4/";
        QTest::newRow("1: nothing") << toolchain << 1 << "";
        // A default line stands for the time before the first stage: no name, no elapsed time, and
        // an empty bar. The percentage is padded to three digits, hence the extra space before 0%.
        StatusLine starting;
        QTest::newRow("starting, before the clock")
            << starting << 80 << "Starting...  [--------------------]   0%";
        StatusLine cancelling = toolchain;
        cancelling.phase = StatusLine::Phase::cancelling;
        // The bar is absent, and the short estimate is used because the long one would need 101
        // characters where 99 are allowed; this form takes 88.
        QTest::newRow("cancelling says what Ctrl-C does now")
            << cancelling << 100
            << "Stopping after the current step; press Ctrl-C again to stop now  23%  3:12, ~26 "
               "min "
               "left";
        QTest::newRow("cancelling, narrow")
            << cancelling << 40 << "Stopping; Ctrl-C again: now  23%  3:12";
        QTest::newRow("all done")
            << atStage(13, QStringLiteral("app"), 13, QStringLiteral("61:05"), QString()) << 80
            << "Stage 13 of 13: app  [####################] 100%  61:05 elapsed";
    }
    void statusLineShowsTheLineBeingRewritten_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        const QString base = "Stage 13 of 13: app  [####################] 100%  61:05 elapsed";
        // The base is 63 characters long, and the rewritten line adds two spaces and 33
        // characters: 98 in all, within the 119 allowed.
        QTest::newRow("room for all of it") << 120 << base + "  Receiving objects: 45% (450/1000)";
        // 79 allowed, less 63 for the base and two spaces, leaves 14: eleven characters of the
        // message and three dots.
        QTest::newRow("cut to the room left") << 80 << base + "  Receiving o...";
        // Only four characters would be left here, enough for one letter and the dots, so the
        // message is dropped whole and the base stays untouched.
        QTest::newRow("too little room: left out") << 70 << base;
    }
    void statusLineShowsTheLineBeingRewritten() {
        QFETCH(int, width);
        QFETCH(QString, expected);
        StatusLine line =
            atStage(13, QStringLiteral("app"), 13, QStringLiteral("61:05"), QString());
        // Set apart from the helper, which leaves this field empty; the other status rows
        // therefore never show a rewritten line.
        line.latest = QStringLiteral("Receiving objects: 45% (450/1000)");
        const QString text = statusLineText(line, width);
        QCOMPARE(text, expected);
        QVERIFY(text.size() <= width - 1);
    }

    void statusLineFitsTheWidth() {
        QFETCH(StatusLine, line);
        QFETCH(int, width);
        QFETCH(QString, expected);
        const QString text = statusLineText(line, width);
        QCOMPARE(text, expected);
        // The last column is never written: a terminal could wrap there at once.
        QVERIFY(text.size() <= qMax(0, width - 1));
    }

    void nearestNameIsOfferedForASlipOnly_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected");
        // Swapping two neighbours counts as two edits in a plain edit distance, so a limit of one
        // edit that knows no swaps would lose this offer.
        QTest::newRow("swapped letters") << "buidl"
                                         << "build";
        QTest::newRow("one letter off") << "chack"
                                        << "check";
        QTest::newRow("one letter missing") << "statu"
                                            << "status";
        QTest::newRow("upper case") << "BUILD"
                                    << "build";
        QTest::newRow("option") << "dryrun"
                                << "dry-run";
        QTest::newRow("far") << "compile"
                             << "";
        QTest::newRow("short and off") << "bx"
                                       << "";
    }
    void nearestNameIsOfferedForASlipOnly() {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        const QStringList candidates{"check", "build", "status", "report", "help", "dry-run"};
        // No offer is compared as an empty string, which is what the rows "far" and "short and
        // off" expect.
        QCOMPARE(nearest(given, candidates).value_or(QString()), expected);
    }

    void argumentsAreRead_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("problems");
        QTest::newRow("a build with choices")
            << QStringList{"--cli", "build", "--nsp=/a.nsp", "--keys", "/k", "-q"} << QStringList{};
        // After `--` a word is no longer read as an option, so `--nsp` becomes a second command
        // word and the complaint is about the number of commands.
        QTest::newRow("options after --") << QStringList{"build", "--", "--nsp"}
                                          << QStringList{"one command only, not: build --nsp"};
        // Letter case matters in a bundle: `-qV` is accepted, while `-qv` below is a conflict.
        QTest::newRow("short ones together") << QStringList{"status", "-qV"} << QStringList{};
        // The option is given twice but reported once; a repeated option must not repeat its
        // problem.
        QTest::newRow("a choice for a reading command")
            << QStringList{"status", "--out", "/x", "--out", "/y"}
            << QStringList{"--out is for build (only build changes the saved choices)"};
        QTest::newRow("options before the command")
            << QStringList{"-q", "--json", "--color=never", "--kit", "/k", "status"}
            << QStringList{};
        QTest::newRow("a command's own option before it is still its own")
            << QStringList{"--json", "build"} << QStringList{"--json is for check and status"};
        // One text for all three rows: the message names the options in a fixed order, whatever
        // order they were typed in.
        const QStringList both{"--quiet and --verbose cannot be used together"};
        QTest::newRow("quiet and verbose") << QStringList{"build", "-q", "-v"} << both;
        QTest::newRow("quiet and verbose together") << QStringList{"-qv", "status"} << both;
        QTest::newRow("quiet and verbose, long, either order")
            << QStringList{"--verbose", "check", "--quiet"} << both;
    }
    void argumentsAreRead() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, problems);
        QCOMPARE(parseArgs(arguments).problems, problems);
    }

    // The terminal says a problem exactly where a page would, naming the choice's option.
    // "@" is the temporary home; its kit is @kit.
    void theTerminalJudgesAsThePages_data() {
        QTest::addColumn<QStringList>("values");   // nsp, keys, title keys, fonts, out
        QTest::addColumn<QString>("firstOption");  // empty: no problem
        const auto row = [](const char* name, QStringList values, const char* first) {
            QTest::newRow(name) << values << QString(first);
        };
        row("complete", {"@game.nsp", "@prod.keys", "", "", "@out"}, "");
        row("complete with the optional ones",
            {"@game.nsp", "@prod.keys", "@prod.keys", "@fonts", "@out"}, "");
        row("no dump", {"", "@prod.keys", "", "", "@out"}, "nsp");
        // Every file the test makes holds the same single byte, so only the name can tell a dump
        // from another file.
        row("a dump of another type", {"@prod.keys", "@prod.keys", "", "", "@out"}, "nsp");
        // `dir.nsp` is a real folder whose name ends like a dump's, so the ending alone must not
        // be enough.
        row("a dump folder with a slash", {"@dir.nsp/", "@prod.keys", "", "", "@out"}, "nsp");
        row("a dump named .nsp", {"@.nsp", "@prod.keys", "", "", "@out"}, "");
        row("a dump in capitals", {"@GAME.NSP", "@prod.keys", "", "", "@out"}, "");
        row("keys gone", {"@game.nsp", "@gone", "", "", "@out"}, "keys");
        row("title keys gone", {"@game.nsp", "@prod.keys", "@gone", "", "@out"}, "title-keys");
        row("fonts a file", {"@game.nsp", "@prod.keys", "", "@prod.keys", "@out"}, "fonts");
        row("no build folder", {"@game.nsp", "@prod.keys", "", "", ""}, "out");
        row("build folder in the kit", {"@game.nsp", "@prod.keys", "", "", "@kit/b"}, "out");
    }
    void theTerminalJudgesAsThePages() {
        QFETCH(QStringList, values);
        QFETCH(QString, firstOption);
        // The home comes first because the model reads saved choices from the user's settings when
        // it is built, and the kit variable is likewise in place before the model exists.
        kvn::test::TempHome home;
        for (const char* f : {"game.nsp", "GAME.NSP", ".nsp", "prod.keys"}) home.file(f, "x");
        home.folder("dir.nsp");
        home.folder("fonts");
        kvn::test::ScopedEnv env("KVN_SETUP_KIT", QFile::encodeName(home.folder("kit")));
        kvn::Model m;
        // Same order as the entries of `values`. The loop below pairs them by index, so a row may
        // hold at most five values.
        const kvn::ChoiceId ids[] = {kvn::ChoiceId::nsp, kvn::ChoiceId::keys,
                                     kvn::ChoiceId::titleKeys, kvn::ChoiceId::fonts,
                                     kvn::ChoiceId::out};
        // Each value goes through the model's own setter, found by its id. "@out" becomes "out"
        // inside the temporary home, while an empty value has no "@" and is set as empty.
        for (int i = 0; i < values.size(); ++i)
            (m.*kvn::choice(ids[i]).set)(values[i].replace("@", home.path() + "/"));
        const QStringList problems = inputProblems(m, {});
        // The terminal may report no problem exactly when the model accepts both the files and the
        // build folder, so the two judgements cannot drift apart.
        QCOMPARE(problems.isEmpty(), m.filesOK() && !m.outError());
        // Takes the first problem up to its colon, such as "--title-keys". With no problems
        // `value(0)` is empty rather than out of range, and so is the section.
        QCOMPARE(problems.value(0).section(QLatin1Char(':'), 0, 0),
                 firstOption.isEmpty() ? QString() : "--" + firstOption);
    }

    // Before any application object: which front end a command line starts. The display
    // named is stale (nothing listens there), so only the terminal can answer at all.
    void launchIsChosenBeforeAnyDisplay_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("terminal");
        QTest::newRow("nothing: the window") << QStringList{} << false;
        QTest::newRow("a command word") << QStringList{"status"} << true;
        QTest::newRow("-q first") << QStringList{"-q", "status"} << true;
        QTest::newRow("-v first") << QStringList{"-v", "status"} << true;
        QTest::newRow("--json first") << QStringList{"--json", "status"} << true;
        QTest::newRow("--color= first") << QStringList{"--color=never", "check"} << true;
        QTest::newRow("--color and its value") << QStringList{"--color", "never", "check"} << true;
        QTest::newRow("--kit and its folder") << QStringList{"--kit", "/k", "status"} << true;
        QTest::newRow("several, short ones together")
            << QStringList{"-qV", "--kit=/k", "-v", "build"} << true;
        // Any bare word after known options means the terminal, known command or not, so a slip is
        // answered there instead of opening a window.
        QTest::newRow("a mistyped command after an option") << QStringList{"-q", "stauts"} << true;
        QTest::newRow("options alone: the window") << QStringList{"-q", "--color=never"} << false;
        // `--kit` consumes "status" as its value, which leaves no command word, as in the row
        // above.
        QTest::newRow("--kit taking the last word as its folder")
            << QStringList{"--kit", "status"} << false;
        QTest::newRow("the window's own option") << QStringList{"-style", "fusion"} << false;
        // An option that is not the terminal's own settles the choice at once; the command word
        // after it is not considered.
        QTest::newRow("the window's option, then a word")
            << QStringList{"-style", "fusion", "status"} << false;
        QTest::newRow("an unknown option first") << QStringList{"--frob", "status"} << false;
    }
    void launchIsChosenBeforeAnyDisplay() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, terminal);
        kvn::test::ScopedEnv display("DISPLAY", ":987");
        // The program name takes the place of `argv[0]`, so it must not count as a command word.
        QList<QByteArray> bytes{"korvane-setup"};
        for (const QString& a : arguments) bytes << a.toLocal8Bit();
        // These pointers lead into the data held by `bytes`, which must therefore stay alive and
        // unchanged until the call is over.
        QList<char*> argv;
        for (QByteArray& b : bytes) argv << b.data();
        // The closing null pointer that a real `argv` has is not counted: for "status" alone the
        // count passed is 2 and the array has three entries.
        argv << nullptr;
        const Launch launch = launchFor(int(bytes.size()), argv.data());
        QCOMPARE(launch == Launch::terminal, terminal);
        if (!terminal) QCOMPARE(launch, Launch::window);
    }

    // Quiet keeps why a build failed: the last error line with the lines around it.
    void failingLinesKeepTheReason_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("nothing") << QStringList{} << QStringList{};
        // The error is at index 5, so indexes 2 to 8 are kept.
        QTest::newRow("the error line with three on each side")
            << QStringList{"1", "2", "3", "4", "5", "error: lost", "7", "8", "9", "10"}
            << QStringList{"3", "4", "5", "error: lost", "7", "8", "9"};
        QTest::newRow("the last of several errors")
            << QStringList{"error: first", "a", "b", "c", "d", "e", "error: last"}
            << QStringList{"c", "d", "e", "error: last"};
        // A leading file, line and column still leaves this an error line. It is at index 4, so
        // index 1 is the first kept and only one line follows it.
        QTest::newRow("a compiler's located error")
            << QStringList{"x", "y", "z", "w", "src/a.c:12:3: error: no such thing", "done"}
            << QStringList{"y", "z", "w", "src/a.c:12:3: error: no such thing", "done"};
        // The same kind of location before "warning:" does not count, so the choice falls back to
        // the last five lines.
        QTest::newRow("a warning is not the reason: the last lines")
            << QStringList{"a", "b", "src/a.c:1: warning: odd", "c", "d", "e", "f", "g"}
            << QStringList{"c", "d", "e", "f", "g"};
        QTest::newRow("no error line: the last five")
            << QStringList{"1", "2", "3", "4", "5", "6", "7"}
            << QStringList{"3", "4", "5", "6", "7"};
        // The window covers all five lines; blank ones are then trimmed from both ends, and a line
        // of spaces counts as blank.
        QTest::newRow("blank lines at the ends are left out")
            << QStringList{"", "a", "error: b", "", "  "} << QStringList{"a", "error: b"};
        QTest::newRow("an error in a line's middle is no error line")
            << QStringList{"an error: maybe", "x"} << QStringList{"an error: maybe", "x"};
    }
    void failingLinesKeepTheReason() {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, expected);
        QCOMPARE(failingLines(lines), expected);
    }

    void helpFitsEightyColumns() {
        // The list is written by hand: a new command's help is checked only once it is added here.
        // `none` asks for the help without a command.
        for (const Command c :
             {Command::none, Command::check, Command::build, Command::status, Command::report}) {
            // A help line may fill all 80 columns, unlike the status line, which leaves the last
            // one free. A line that is too long is printed with the failure.
            for (const QString& line : helpText(c).split(QLatin1Char('\n')))
                QVERIFY2(line.size() <= 80, qPrintable(line));
        }
    }
};

// Runs with a core application only, so these tests need no display.
QTEST_GUILESS_MAIN(TestCliWords)
#include "test_cli_words.moc"
