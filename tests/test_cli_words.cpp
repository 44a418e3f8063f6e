// The terminal front end's pure decisions: what the status line keeps at a width, and how a
// command line is read (the nearest name offered for a slip).
#include "cli/args.h"
#include "cli/console.h"

#include <QtTest>

// Checks the text the terminal shows by calling statusLineText, nearest, parseArgs and helpText
// directly, with no console or build behind them. QtTest runs a slot once for each row of the
// _data slot that shares its name, so the two must be renamed together and their column names and
// types must match the QFETCH lines. The tests share no state and can run in any order. StatusLine
// has to be a metatype because a column keeps its values in a QVariant.
Q_DECLARE_METATYPE(kvn::cli::StatusLine)

using namespace kvn::cli;

namespace {

// The index counts from 1 and is separate from the stages done: stage 4 is running while 3 are
// done, and in the finished case both are 13. An empty left means there is no estimate.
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

class TestCliWords : public QObject {
    Q_OBJECT

private slots:
    void statusLineFitsTheWidth_data() {
        QTest::addColumn<StatusLine>("line");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        const StatusLine toolchain = atStage(4, QStringLiteral("toolchain"), 3,
                                             QStringLiteral("3:12"), QStringLiteral("26 min"));
        const StatusLine noEstimate =
            atStage(4, QStringLiteral("toolchain"), 3, QStringLiteral("3:12"), QString());
        // Both figures come from the stages done and are rounded down: 3 of 13 is 23.08%, shown as
        // 23%, and 3 * 20 / 13 = 4.6 fills 4 of the 20 cells.
        QTest::newRow("wide: everything")
            << toolchain << 120
            << "Stage 4 of 13: toolchain  [####----------------]  23%  3:12 elapsed, about 26 "
               "min left";
        // The full text has 86 characters and only 79 may be used; the 10-cell bar brings it to
        // 76, with 3 * 10 / 13 = 2.3 filling 2 cells.
        QTest::newRow("80: the bar at half its width")
            << toolchain << 80
            << "Stage 4 of 13: toolchain  [##--------]  23%  3:12 elapsed, about 26 min left";
        QTest::newRow("80 without an estimate: the whole bar")
            << noEstimate << 80
            << "Stage 4 of 13: toolchain  [####----------------]  23%  3:12 elapsed";
        QTest::newRow("66: the bar goes first")
            << toolchain << 66 << "Stage 4 of 13: toolchain  23%  3:12 elapsed, about 26 min left";
        // An exact fit: the shortened text has 49 characters, the most that width 50 allows. The
        // rows for 40, 20 and 10 sit on their limits too, so one more character anywhere changes
        // the form chosen.
        QTest::newRow("50: then the estimate is shortened")
            << toolchain << 50 << "Stage 4 of 13: toolchain  23%  3:12, ~26 min left";
        QTest::newRow("40: then the label")
            << toolchain << 40 << "4/13 toolchain  23%  3:12, ~26 min left";
        QTest::newRow("30: then the estimate goes")
            << toolchain << 30 << "4/13 toolchain  23%  3:12";
        QTest::newRow("20: then the time") << toolchain << 20 << "4/13 toolchain  23%";
        QTest::newRow("16: the label alone") << toolchain << 16 << "4/13 toolchain";
        QTest::newRow("10: cut") << toolchain << 10 << "4/13 t...";
        // Two characters are left, too few for the three dots, so the label is cut bare.
        QTest::newRow("3: nothing to cut with") << toolchain << 3 << "4/";
        QTest::newRow("1: nothing") << toolchain << 1 << "";
        // A default StatusLine has no elapsed time, so that part is left out while the empty bar
        // stays. The percentage is right-aligned: three spaces before 0%, one before 100%.
        StatusLine starting;
        QTest::newRow("starting, before the clock")
            << starting << 80 << "Starting...  [--------------------]   0%";
        StatusLine cancelling = toolchain;
        cancelling.phase = StatusLine::Phase::cancelling;
        // The bar goes first here too. The long time would then make 101 characters against 99
        // allowed, so the short one is used, for 88.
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
        // An empty expected value means that no name is offered.
        QTest::newRow("far") << "compile"
                             << "";
        QTest::newRow("short and off") << "bx"
                                       << "";
    }
    void nearestNameIsOfferedForASlipOnly() {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        const QStringList candidates{"check", "build", "status", "report", "help", "dry-run"};
        // value_or turns "no suggestion" into an empty string, so one column serves both outcomes.
        QCOMPARE(nearest(given, candidates).value_or(QString()), expected);
    }

    void argumentsAreRead_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("problems");
        QTest::newRow("a build with choices")
            << QStringList{"--cli", "build", "--nsp=/a.nsp", "--keys", "/k", "-q"} << QStringList{};
        // After -- a word is no longer an option, so --nsp counts as a second command and not as
        // an option lacking its value.
        QTest::newRow("options after --") << QStringList{"build", "--", "--nsp"}
                                          << QStringList{"one command only, not: build --nsp"};
        QTest::newRow("short ones together") << QStringList{"status", "-qV"} << QStringList{};
        // The option is given twice but reported once.
        QTest::newRow("a choice for a reading command")
            << QStringList{"status", "--out", "/x", "--out", "/y"}
            << QStringList{"--out is for build (only build changes the saved choices)"};
    }
    void argumentsAreRead() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, problems);
        // Only the problems are compared; the values read from the arguments are not checked here.
        QCOMPARE(parseArgs(arguments).problems, problems);
    }

    void helpFitsEightyColumns() {
        // The commands are listed by hand, so a new one is covered only once it is added here.
        for (const Command c :
             {Command::none, Command::check, Command::build, Command::status, Command::report}) {
            for (const QString& line : helpText(c).split(QLatin1Char('\n')))
                QVERIFY2(line.size() <= 80, qPrintable(line));
        }
    }
};

QTEST_GUILESS_MAIN(TestCliWords)
#include "test_cli_words.moc"
