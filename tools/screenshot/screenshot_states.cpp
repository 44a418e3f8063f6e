/*
 * Supplies the sample data that puts the setup program's model into a chosen state, so that its
 * window can be pictured. One table pairs command-line options with functions that parse a value
 * and apply it; the other pairs picture names with a page, a window size and a set-up function.
 * Each table is built on first use and then handed out by reference, and both draw on the same
 * generated log. No build runs here: progress, prerequisite results and free-space figures are
 * made-up values written straight into the model. Some set-ups also create files under the
 * context's home folder, and one sets an environment variable.
 */
#include "screenshot_states.h"

#include "core/comforts/run_timer.h"
#include "core/model/model.h"
#include "core/runner/line_splitter.h"
#include "gui/window/content_view.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace kvn::screenshot {

namespace {

// Matches the text exactly, case included, and changes the model only once the value is known to
// be good. On failure the message goes through error without a null test, so callers must pass a
// real string.
bool parseState(ShotModel& model, const QString& value, QString* error) {
    if (value == QLatin1String("idle"))
        model.setState(BuildState::idle());
    else if (value == QLatin1String("running"))
        model.setState(BuildState::running());
    else if (value == QLatin1String("cancelling"))
        model.setState(BuildState::cancelling());
    else if (value == QLatin1String("finished"))
        model.setState(BuildState::finished());
    else if (value.startsWith(QLatin1String("failed:"))) {
        bool ok = false;
        // The prefix "failed:" is seven characters long, so "failed:2" leaves "2" and gives status
        // 2. A bare "failed:", other text or a number too large for an int clears ok. Negative
        // numbers are accepted.
        const int status = value.mid(7).toInt(&ok);
        if (!ok) {
            *error = QStringLiteral("bad exit status in %1").arg(value);
            return false;
        }
        model.setState(BuildState::failed(status));
    } else {
        *error = QStringLiteral("unknown state %1 (idle, running, cancelling, finished, failed:N)")
                     .arg(value);
        return false;
    }
    return true;
}

// Builds a three-row result in which only the dotnet row depends on the value, then hands it over
// as if a check had ended. The two accepted words are compared exactly.
bool parsePrereqs(ShotModel& model, const QString& value, QString* error) {
    // "ok": everything present; "missing": one required item missing.
    QList<Prereq> list{
        {QStringLiteral("python"), QStringLiteral("Python 3.11+"), true, true,
         QStringLiteral("/usr/bin/python3 (3.12.3)"), QString()},
        {QStringLiteral("cmake"), QStringLiteral("CMake"), true, true,
         QStringLiteral("/usr/bin/cmake (3.28.3)"), QStringLiteral("brew install cmake")},
        {QStringLiteral("dotnet"), QStringLiteral(".NET 10 SDK"), value != QLatin1String("missing"),
         true, QStringLiteral("not found on PATH"), QStringLiteral("brew install dotnet-sdk")},
    };
    // The dotnet row above treats everything except "missing" as present, so a mistyped word would
    // look like "ok". Returning here keeps that list from reaching the model.
    if (value != QLatin1String("ok") && value != QLatin1String("missing")) {
        *error = QStringLiteral("--prereqs takes ok or missing");
        return false;
    }
    model.setPrereqs(list);
    return true;
}

}  // namespace

const QList<StateOption>& stateOptions() {
    // Built once, on the first call, and kept until the program ends, so callers may hold on to
    // the reference. A row's empty second field marks a flag, and its function ignores the value.
    // Functions that take Model& fit the ShotModel& signature because the staged model converts to
    // its base.
    static const QList<StateOption> options{
        {QStringLiteral("accepted"),
         {},
         QStringLiteral("tick the Welcome page's acknowledgement"),
         [](Model& m, const QString&, QString*) {
             m.setAccepted(true);
             return true;
         }},
        {QStringLiteral("state"), QStringLiteral("STATE"),
         QStringLiteral("build state: idle, running, cancelling, finished or failed:N"),
         parseState},
        {QStringLiteral("stage"), QStringLiteral("N:NAME"),
         QStringLiteral("the current stage, e.g. 4:compile"),
         [](ShotModel& m, const QString& v, QString* error) {
             const int colon = v.indexOf(QLatin1Char(':'));
             bool ok = false;
             // For "4:compile" the colon is at 1, so left(1) yields "4" and n is 4. Without a
             // colon the index is -1 and left() returns the whole string, so a plain "4" would
             // parse as a number; that is why the next test looks at colon as well as ok.
             const qint64 n = v.left(colon).toLongLong(&ok);
             if (colon < 0 || !ok) {
                 *error = QStringLiteral("--stage takes N:NAME");
                 return false;
             }
             // The number is not held to a range, and the name is everything after the first
             // colon: "4:a:b" gives "a:b", and "4:" gives an empty name.
             m.setStageIndex(n);
             m.setStageName(v.mid(colon + 1));
             return true;
         }},
        {QStringLiteral("sample-log"),
         {},
         QStringLiteral("fill the log with a sample build's output"),
         [](ShotModel& m, const QString&, QString*) {
             // Adds to whatever the log already holds and sets no build state itself; the state
             // option does that.
             for (const QString& line : runningLog()) m.appendOutput(line);
             return true;
         }},
        {QStringLiteral("prereqs"), QStringLiteral("ok|missing"),
         QStringLiteral("a finished prerequisite check"), parsePrereqs},
        {QStringLiteral("nsp"), QStringLiteral("PATH"), QStringLiteral("the game dump"),
         [](Model& m, const QString& v, QString*) {
             // The path is passed on as typed, with no test here that it exists, so this row
             // cannot fail. The keys, build-folder and moved-app rows work the same way.
             m.setNsp(v);
             return true;
         }},
        {QStringLiteral("keys"), QStringLiteral("PATH"), QStringLiteral("the console keys"),
         [](Model& m, const QString& v, QString*) {
             m.setKeys(v);
             return true;
         }},
        {QStringLiteral("build-folder"), QStringLiteral("PATH"), QStringLiteral("the build folder"),
         [](Model& m, const QString& v, QString*) {
             m.setOut(v);
             return true;
         }},
        {QStringLiteral("moved-app"), QStringLiteral("PATH"), QStringLiteral("the moved app"),
         [](ShotModel& m, const QString& v, QString*) {
             m.setMovedApp(v);
             return true;
         }},
    };
    return options;
}

QString ShotContext::file(const QString& relative, const QByteArray& content) const {
    // The argument is joined to home with a slash, so it should not start with one.
    const QString path = home + QLatin1Char('/') + relative;
    // Opening a QFile for writing does not create missing parent folders, so the whole chain is
    // made first. Folders that already exist are no problem.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // WriteOnly empties an existing file, so repeated calls with one name leave just the latest
    // content. The path is returned whether or not the file could be opened.
    if (f.open(QIODevice::WriteOnly)) f.write(content);
    return path;
}

QString ShotContext::folder(const QString& relative) const {
    const QString path = home + QLatin1Char('/') + relative;
    QDir().mkpath(path);
    return path;
}

// Makes the same 426 lines on every call: five stage markers, 40 lines for each of the first four
// stages, 260 for the fifth, and one closing error line. Nothing is random or timed, so pictures
// taken from it can be compared.
QStringList runningLog() {
    QStringList lines;
    const QStringList stages{QStringLiteral("preflight"), QStringLiteral("workspace"),
                             QStringLiteral("upstream"), QStringLiteral("toolchain"),
                             QStringLiteral("import")};
    for (int s = 0; s < stages.size(); ++s) {
        // The two-string arg() fills %2 and %3 in a single pass, so a percent sign in a stage name
        // could not be taken for a placeholder. The first marker reads "[1/13] preflight: already
        // done".
        lines << QStringLiteral("[%1/13] %2: %3")
                     .arg(s + 1)
                     .arg(stages[s],
                          s == 0 ? QStringLiteral("already done") : QStringLiteral("starting"));
        // Index 4 is "import", the last stage in the list, which gets the long run of lines.
        const int count = s == 4 ? 260 : 40;
        for (int i = 0; i < count; ++i) {
            if (i % 37 == 11)
                lines << QStringLiteral(
                             "error: %1/unit_%2.c:%3: unresolved reference to "
                             "'func_%4' (retrying with the slow path)")
                             .arg(stages[s])
                             .arg(i)
                             .arg(i * 13)
                             .arg(i * 7, 4, 16, QLatin1Char('0'));
            else if (i % 29 == 3)
                lines << QStringLiteral("Error: not an error line, only capitalised (%1)").arg(i);
            else
                lines << QStringLiteral(
                             "  %1: processing unit %2 of %3 "
                             "(out/%1/func_%4.c, %5 ms)")
                             .arg(stages[s])
                             .arg(i + 1)
                             .arg(count)
                             .arg(i * 7, 4, 16, QLatin1Char('0'))
                             .arg(10 + (i * 37) % 400);
        }
    }
    // The stalled picture quotes the last line of the log, so this text appears there too.
    lines << QStringLiteral("error: import: the newest line, shown at the bottom of the log");
    return lines;
}

namespace {

// With false, the brew and dotnet rows turn missing and their detail text changes to match; the
// other three rows stay the same.
QList<Prereq> prereqList(bool allPresent) {
    return {
        {QStringLiteral("clt"), QStringLiteral("C and C++ build tools"), true, true,
         QStringLiteral("/usr/bin/cc (gcc 12.2.0)"), QString()},
        {QStringLiteral("brew"), QStringLiteral("Homebrew libraries"), allPresent, true,
         allPresent ? QStringLiteral("sdl2, libzstd, lz4, ninja, cmake, pkg-config")
                    : QStringLiteral("Missing: sdl2, libzstd, lz4, ninja, cmake, pkg-config. "
                                     "Everything below needs them, so install these first and "
                                     "then run the check again from the top of the list. The "
                                     "check looked in /opt/homebrew/lib and /usr/local/lib and "
                                     "found neither of them there."),
         QStringLiteral("brew install sdl2 zstd lz4 ninja cmake pkg-config")},
        {QStringLiteral("python"), QStringLiteral("Python 3.11+"), true, true,
         QStringLiteral("/usr/bin/python3 (3.11.2)"), QString()},
        {QStringLiteral("dotnet"), QStringLiteral(".NET 10 SDK"), allPresent, true,
         allPresent ? QStringLiteral("10.0.100 at /usr/local/share/dotnet")
                    : QStringLiteral("not found on PATH"),
         QStringLiteral("brew install dotnet-sdk")},
        {QStringLiteral("git"), QStringLiteral("Git"), true, false,
         QStringLiteral("/usr/bin/git (2.39.5)"), QStringLiteral("brew install git")},
    };
}

// "Elapsed M:SS, about N min left", as the run's timer words it.
QString timeText(int elapsedSeconds, int leftMinutes) {
    // Both helpers are given milliseconds, and the LL suffixes make the products 64-bit. For 1421
    // seconds and 38 minutes they receive 1,421,000 and 2,280,000.
    return RunTimer::elapsedText(elapsedSeconds * 1000LL) + QStringLiteral(", ") +
           RunTimer::leftText(leftMinutes * 60'000LL);
}

void runningBuild(ShotModel& m) {
    m.setState(BuildState::running());
    for (const QString& line : runningLog()) m.appendOutput(line);
}

// The sample's bytes, split and added as the build run would.
void terminalBuild(ShotModel& m) {
    m.setState(BuildState::running());
    m.append(QStringLiteral("Building in /Users/me/Korvane/build"));
    // The macro must expand to a string literal, because QStringLiteral accepts nothing else; the
    // sample's path is therefore fixed when the tool is built.
    QFile f(QStringLiteral(KVN_SHOT_BUILD_OUTPUT));
    // If the sample cannot be opened, the picture still shows a running build, with just the line
    // added above.
    if (!f.open(QIODevice::ReadOnly)) return;
    LineSplitter lines;
    lines.feed(f.readAll(), [&m](const QString& line) { m.appendOutput(line); });
    // Text left over after the feed, such as a last line without a line end, is added here;
    // otherwise it would be missing from the log.
    if (lines.hasRest()) m.appendOutput(lines.takeRest());
}

// The size the window opens at on a screen with room for it.
const QSize kOpening = ContentView::kPreferredOpening;
// The 900x620 picture carries this size in its name, so change the two together.
const QSize kMinimum(900, 620);

}  // namespace

const QList<Shot>& allShots() {
    // An empty set-up function leaves the model as it was handed in, so those pictures depend on
    // the caller supplying a fresh one. The trailing true on the checking row is slowCheck; the
    // other rows keep its default of false.
    static const QList<Shot> shots{
        {QStringLiteral("1-welcome-unticked"), Step::welcome, kOpening,
         [](Model&, const ShotContext&) {}},
        {QStringLiteral("1-welcome-ticked"), Step::welcome, kOpening,
         [](Model& m, const ShotContext&) { m.setAccepted(true); }},
        {QStringLiteral("2-prereqs-checking"), Step::prereqs, kOpening,
         [](Model& m, const ShotContext&) { m.setAccepted(true); }, true},
        {QStringLiteral("2-prereqs-missing"), Step::prereqs, kOpening,
         [](ShotModel& m, const ShotContext&) { m.setPrereqs(prereqList(false)); }},
        {QStringLiteral("2-prereqs-present"), Step::prereqs, kOpening,
         [](ShotModel& m, const ShotContext&) { m.setPrereqs(prereqList(true)); }},
        {QStringLiteral("3-files-fresh"), Step::files, kOpening, [](Model&, const ShotContext&) {}},
        {QStringLiteral("3-files-dump-only"), Step::files, kOpening,
         [](Model& m, const ShotContext& c) {
             m.setNsp(
                 c.file(QStringLiteral("Games/Dumps/Ember Lattice 1.0.0 "
                                       "[0100ABCD12340000][v0].nsp")));
         }},
        {QStringLiteral("3-files-dump-only-900x620"), Step::files, kMinimum,
         [](Model& m, const ShotContext& c) {
             m.setNsp(
                 c.file(QStringLiteral("Games/Dumps/Ember Lattice 1.0.0 "
                                       "[0100ABCD12340000][v0].nsp")));
         }},
        {QStringLiteral("3-files-complete"), Step::files, kOpening,
         [](Model& m, const ShotContext& c) {
             m.setNsp(
                 c.file(QStringLiteral("Games/Dumps/A rather long folder name for the "
                                       "dumps of my own cartridges/Ember Lattice 1.0.0 "
                                       "[0100ABCD12340000][v0].nsp")));
             m.setKeys(c.file(QStringLiteral("Console/keys/prod.keys")));
             m.setTitleKeys(c.file(QStringLiteral("Console/keys/title.keys")));
             m.setFonts(c.folder(QStringLiteral("Console/firmware/fonts")));
         }},
        {QStringLiteral("4-options-spaces"), Step::options, kOpening,
         [](Model& m, const ShotContext& c) {
             // Built from home directly instead of through folder(), so this set-up names the
             // folder without creating it.
             m.setOut(c.home + QStringLiteral("/My Builds/korvane"));
             m.setRenderRes(QStringLiteral("2560x1440"));
         }},
        {QStringLiteral("4-options-inside-kit"), Step::options, kOpening,
         [](Model& m, const ShotContext& c) {
             // A kit of its own in the private home, with the real kit's artwork.
             const QString kit = c.folder(QStringLiteral("kits/korvane-kit"));
             // The new kit folder has to exist before a link can be placed in it, which is why
             // folder() runs first. The second argument is the link and the first is what it
             // points to.
             QFile::link(c.kit + QStringLiteral("/assets"), kit + QStringLiteral("/assets"));
             qputenv("KVN_SETUP_KIT", QFile::encodeName(kit));
             m.setOut(kit + QStringLiteral("/build"));
         }},
        {QStringLiteral("4-options-low-space"), Step::options, kOpening,
         [](ShotModel& m, const ShotContext& c) {
             // A disk with 12.9 GB free: the warning, as the background check words it.
             m.setFreeSpaceSourceForTesting(
                 [](const QString&) { return std::optional<qint64>(12'900'000'000); });
             // The path is set before the warning is worked out, because the next call reads it
             // back through out(). The 12.9 GB figure appears in both lambdas and must stay equal
             // for the page and its warning to agree.
             m.setOut(c.folder(QStringLiteral("Korvane/build")));
             m.setOutSpaceWarning(buildSpaceWarning(
                 m.out(), [](const QString&) { return std::optional<qint64>(12'900'000'000); }));
         }},
        {QStringLiteral("5-build-idle"), Step::build, kOpening, [](Model&, const ShotContext&) {}},
        {QStringLiteral("5-build-running"), Step::build, kOpening,
         [](ShotModel& m, const ShotContext&) { runningBuild(m); }},
        {QStringLiteral("5-build-running-1400x900"), Step::build, QSize(1400, 900),
         [](ShotModel& m, const ShotContext&) { runningBuild(m); }},
        {QStringLiteral("5-build-running-time"), Step::build, kOpening,
         [](ShotModel& m, const ShotContext&) {
             runningBuild(m);
             // 23 * 60 + 41 is 1421 seconds, shown as 23:41 elapsed.
             m.setBuildTimeText(timeText(23 * 60 + 41, 38));
         }},
        {QStringLiteral("5-build-stalled"), Step::build, kOpening,
         [](ShotModel& m, const ShotContext&) {
             // Must come before the stall text below, which takes the last log line; calling
             // last() on an empty list is not allowed.
             runningBuild(m);
             // 47 * 60 + 5 is 2825 seconds, or 47:05. For the stall text that follows, the context
             // and source string must match the translated entry exactly, or Qt falls back to the
             // English wording.
             m.setBuildTimeText(timeText(47 * 60 + 5, 21));
             // As the stall watch words it, in the window's language.
             m.setStallText(QCoreApplication::translate(
                                "kvn::StallWatch", "No output for %1 min. The last line was: %2")
                                .arg(QStringLiteral("12"), m.log().last()));
             // The lambda ignores the path it is given and reports 1.4 GB free, so the real disk
             // does not affect the picture.
             m.setLowSpaceText(lowSpaceWarning(
                 m.out(), [](const QString&) { return std::optional<qint64>(1'400'000'000); }));
         }},
        {QStringLiteral("5-build-terminal-output"), Step::build, kOpening,
         [](ShotModel& m, const ShotContext&) { terminalBuild(m); }},
        {QStringLiteral("5-build-terminal-output-1400x900"), Step::build, QSize(1400, 900),
         [](ShotModel& m, const ShotContext&) { terminalBuild(m); }},
        {QStringLiteral("5-build-cancelling"), Step::build, kOpening,
         [](ShotModel& m, const ShotContext&) {
             runningBuild(m);
             // Replaces the running state that runningBuild() set, so it has to follow that call.
             m.setState(BuildState::cancelling());
             m.append(
                 QStringLiteral("Cancelling... finished stages are kept; "
                                "Resume continues from here."));
         }},
        {QStringLiteral("5-build-failed"), Step::build, kOpening,
         [](ShotModel& m, const ShotContext&) {
             runningBuild(m);
             m.appendOutput(QStringLiteral("error: import: 3 units failed; see above"));
             // The message below spells out the same exit status, 1, so the two need to change
             // together.
             m.setState(BuildState::failed(1));
             m.append(
                 QStringLiteral("The build stopped (exit 1). Fix what the "
                                "message above says, then press Resume."));
         }},
        {QStringLiteral("6-done-before-move"), Step::done, kOpening,
         [](ShotModel& m, const ShotContext&) { m.setState(BuildState::finished()); }},
        {QStringLiteral("6-done-after-move"), Step::done, kOpening,
         [](ShotModel& m, const ShotContext&) {
             m.setState(BuildState::finished());
             // Just text for the page; no app is created or moved at this path.
             m.setMovedApp(QStringLiteral("/Applications/Korvane.app"));
         }},
    };
    return shots;
}

}  // namespace kvn::screenshot
