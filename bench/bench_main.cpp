// korvane-bench: throughput, responsiveness, start-up and memory of the real app code,
// each printed beside its baseline from the same run. See README.md, "Benchmarks".
//
// Without arguments it is the driver: it runs everything below in child processes (so each
// measurement has a fresh process and its own peak RSS) and prints the table. With --app-run
// it is one such child: the real Application (model, window, Build page) shown offscreen,
// running the flood tool as its build tool.

#include "core/model/model.h"
#include "core/platform/platform_table.h"
#include "gui/app/application.h"
#include "gui/pages/build_page.h"
#include "gui/pages/log_view.h"
#include "gui/window/content_view.h"
#include "gui/window/main_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#ifndef KVN_BENCH_DIR
// Fallback for a build that does not pass the macro. It is joined to the script names as adjacent
// string literals, so a replacement has to be a string literal as well; with "." the scripts are
// looked up relative to the working directory.
#define KVN_BENCH_DIR "."
#endif

namespace {

// The same interpreter serves the baselines, which run the flood tool directly, and the app, where
// appRun forces it through the platform table. An app / file ratio would otherwise also measure
// the difference between two Pythons.
const QString kPython = QStringLiteral("/usr/bin/python3");
// Responsiveness targets: no event-loop stall over one frame at 60 Hz, and the log painted at
// least 30 times a second while output flows.
constexpr double kStallTargetMs = 16;
// Both limits are compared with the worst single run of a series, not with the median printed in
// front of it, so one bad run out of three is enough for MISSED.
constexpr double kGapTargetMs = 33;

// CLOCK_MONOTONIC counts from one starting point for the whole system, not per process. startupRun
// depends on this: it subtracts its own reading from a time stamp printed by another process.
// Steps of the wall clock do not affect it either.
qint64 monotonicNs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Processor time of the calling thread alone; it stands still while the thread sleeps or waits for
// a core. Two readings can be subtracted only if both were taken on the same thread, as
// SliceTimingApp::notify does.
qint64 threadCpuNs() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// A "VmXxx:   1234 kB" value of this process, in kB.
qint64 procStatusKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    // The colon belongs to the prefix so that a key cannot match a longer name that starts with
    // it. For "VmRSS:   1234 kB" the rest of the line is trimmed to "1234 kB" and its first word
    // gives 1234. The result is -1 when the file cannot be opened or has no such key.
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ')[0].toLongLong();
    return -1;
}

// ---------------------------------------------------------------------------------------
// Child: one build run through the real app.

class PaintCounter : public QObject {
public:
    int paints = 0;
    // Zero means that no reference time exists yet. appRun sets it to the moment recording starts,
    // so the wait for the very first paint counts as a gap too.
    qint64 lastPaintNs = 0;
    qint64 longestGapNs = 0;
    bool recording = false;

    // Has to be installed on the log view's viewport, because a scroll area receives its paint
    // events there. Returning false lets the event go on to the view, so counting does not change
    // what is drawn.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && recording) {
            const qint64 now = monotonicNs();
            ++paints;
            // With recording started at 100 ms and paints at 110, 125 and 170 ms, the gaps are 10,
            // 15 and 45 ms, and 45 ms is kept. The time is taken when the paint event arrives,
            // before the view has drawn.
            if (lastPaintNs) longestGapNs = std::max(longestGapNs, now - lastPaintNs);
            lastPaintNs = now;
        }
        return false;
    }
};

// The app run's event loop, slice by slice: the longest time one event handled from the loop
// took while `recording`, on the clock and in the main thread's own time (on a loaded
// machine a slice may wait for a core, which no change of the app can shorten). With
// KVN_BENCH_SLICES=1 each slice over 8 ms is named on standard error, with its receiver's
// class and the event's type: where a stall comes from.
class SliceTimingApp : public QApplication {
public:
    using QApplication::QApplication;
    // Times only the outermost delivery: events sent from inside a handler arrive here with
    // m_depth at 1 and pass straight through, so their time is part of the slice that caused them.
    // The event during which `recording` is switched on was let through untimed; the one during
    // which it is switched off is still counted, because the flag is tested on entry.
    bool notify(QObject* receiver, QEvent* event) override {
        if (m_depth > 0 || !recording) return QApplication::notify(receiver, event);
        ++m_depth;
        const qint64 t0 = monotonicNs(), cpu0 = threadCpuNs();
        // Read before delivery, since the handler may lead to the event or its receiver being
        // destroyed. Nothing after the inner notify touches either of them.
        const int type = event->type();
        const bool result = QApplication::notify(receiver, event);
        const qint64 took = monotonicNs() - t0, cpu = threadCpuNs() - cpu0;
        --m_depth;
        longestNs = std::max(longestNs, took);
        longestCpuNs = std::max(longestCpuNs, cpu);
        if (m_named && took > 8000000)
            std::fprintf(stderr, "slice %.1f ms (cpu %.1f ms): event %d\n", double(took) / 1e6,
                         double(cpu) / 1e6, type);
        return result;
    }
    bool recording = false;
    qint64 longestNs = 0, longestCpuNs = 0;

private:
    // Looked up once per process, so that notify does not search the environment for each event.
    // Being set is what counts, whatever the value. The driver passes on a child's standard error
    // only when the child fails, so the slice lines show up when --app-run is started by hand.
    const bool m_named = qEnvironmentVariableIsSet("KVN_BENCH_SLICES");
    int m_depth = 0;
};

// Runs one build and prints the measurements as "key value" lines for appRunChild. The order is
// fixed: platform override, Application, signal handlers, then the delayed start, all before the
// event loop is entered. The locals captured by reference stay alive because exec returns only
// once the report has been printed and the exit requested.
int appRun(SliceTimingApp& slices) {
    // The tool's path and line count come in through the environment (KVN_SETUP_KIT,
    // KVN_BENCH_LINES), set by the driver together with a private HOME.
    kvn::PlatformTable table = kvn::linuxPlatformTable();
    // The override has to be in place before the Application is constructed. The table is declared
    // ahead of it, and locals are destroyed in reverse order, so the pointer handed over stays
    // valid until the Application is gone.
    table.pythonCandidates = {kPython};
    table.systemPython = kPython;
    kvn::setPlatformOverride(&table);

    kvn::Application korvane;
    kvn::Model* model = korvane.model();
    // The driver selects the page through KVN_SETUP_PAGE. If another page is current the cast
    // gives null, the child ends with code 2, and the driver sees an empty result instead of
    // figures for the wrong page.
    auto* page = qobject_cast<kvn::BuildPage*>(korvane.window()->content()->currentPage());
    if (!page) {
        std::fprintf(stderr, "the window does not show the Build page\n");
        return 2;
    }
    PaintCounter counter;
    page->logView()->viewport()->installEventFilter(&counter);

    // Both also serve as state flags. A zero startNs means the build has not been started, and a
    // non-zero endNs means it is over, so later state changes and log lines no longer alter the
    // measurement.
    qint64 startNs = 0, endNs = 0;
    // Paint gaps count from the tool's first line: before it there is nothing new to show.
    qint64 linesSeen = 0;
    // The first line is the model's own "Building in", which is why the threshold is 2. If that
    // line arrives alone and a batch of 500 follows, linesSeen goes from 1 to 501 and recording
    // starts with the batch. The remaining conditions keep it from starting a second time or after
    // the end.
    QObject::connect(model, &kvn::Model::logAppended, model, [&](int n) {
        linesSeen += n;
        if (linesSeen >= 2 && !counter.recording && endNs == 0 && counter.paints == 0) {
            counter.recording = true;
            counter.lastPaintNs = monotonicNs();
        }
    });

    // The event loop's own lateness: a 5 ms timer that measures how late it fires.
    QTimer ticker;
    // Qt's default timer type is allowed to move its firing times a little to save wake-ups. That
    // shift would be counted below as lateness of the event loop.
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(5);
    qint64 lastTick = 0, longestStallNs = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = monotonicNs();
        // Ticks at 100 ms and 125 ms are 25 ms apart; less the 5 ms interval, the loop was 20 ms
        // late, which is over the 16 ms target. The first tick has no predecessor and only sets
        // lastTick.
        if (lastTick) longestStallNs = std::max(longestStallNs, now - lastTick - 5000000);
        lastTick = now;
    });

    // Taken with the window already built but before the event loop runs, so that rss_end_kb less
    // this value shows what the run itself added.
    const qint64 rssBefore = procStatusKb("VmRSS");
    QObject::connect(model, &kvn::Model::stateChanged, model, [&] {
        const auto kind = model->state().kind;
        // Changes before the start and after the first outcome are ignored. Intermediate states
        // fall through the next test, so only the first finished or failed state ends the
        // measurement.
        if (startNs == 0 || endNs != 0) return;
        if (kind != kvn::BuildState::Kind::finished && kind != kvn::BuildState::Kind::failed)
            return;
        // The end time is taken before anything else, so that stopping the timer, the recording
        // and the report do not count towards the build.
        endNs = monotonicNs();
        ticker.stop();
        slices.recording = false;
        counter.recording = false;
        // The report waits for a later pass of the event loop. The event that brought the final
        // state may still be inside SliceTimingApp::notify, which adds its duration to longestNs
        // and longestCpuNs only after the handlers have returned; printing here would miss that
        // last slice.
        QTimer::singleShot(0, qApp, [&] {
            // Each line must be a key, one space and a number, because appRunChild drops lines
            // that do not split into exactly two parts. The driver fetches the keys with map::at,
            // which throws for a missing key, so a key renamed here has to be renamed there too.
            std::printf("seconds %.6f\n", double(endNs - startNs) / 1e9);
            std::printf("status %d\n", model->state().kind == kvn::BuildState::Kind::finished
                                           ? 0
                                           : model->state().status);
            std::printf("lines_seen %lld\n", linesSeen);
            std::printf("log_lines %lld\n", qint64(model->log().size()));
            std::printf("stall_ms %.3f\n", double(longestStallNs) / 1e6);
            std::printf("slice_ms %.3f\n", double(slices.longestNs) / 1e6);
            std::printf("slice_cpu_ms %.3f\n", double(slices.longestCpuNs) / 1e6);
            std::printf("paints %d\n", counter.paints);
            std::printf("paint_gap_ms %.3f\n", double(counter.longestGapNs) / 1e6);
            std::printf("rss_before_kb %lld\n", rssBefore);
            std::printf("rss_end_kb %lld\n", procStatusKb("VmRSS"));
            std::printf("hwm_kb %lld\n", procStatusKb("VmHWM"));
            std::fflush(stdout);
            // The code is 0 for a failed build as well: the measurement itself worked, and the
            // outcome travels in the "status" line. The driver therefore checks both that there is
            // a result and that its status is 0.
            QCoreApplication::exit(0);
        });
    });

    // Start once the window is on screen and settled. With a screen reader, it reads the
    // log as the run fills it (the focus there, as a user following the output).
    QTimer::singleShot(300, model, [&] {
        if (qEnvironmentVariableIsSet("KVN_BENCH_FOCUS_LOG")) {
            korvane.window()->activateWindow();
            page->logView()->setFocus(Qt::TabFocusReason);
        }
        // Timer and slice recording are switched on first, so their cost stays outside the
        // measured time. startNs has to be set before startBuild, because the stateChanged handler
        // ignores everything while it is zero, including a failure reported from within the call.
        ticker.start();
        slices.recording = true;
        startNs = monotonicNs();
        model->startBuild();
    });
    return QApplication::exec();
}

// ---------------------------------------------------------------------------------------
// Driver.

struct Options {
    // Lines per run in sections 1, 1b, 2 and 5. parseOptions raises it to at least 100.
    qint64 lines = 1000000;
    // Used for a single run in the memory section. parseOptions keeps it no smaller than `lines`,
    // since the growth figure compares the two sizes.
    qint64 bigLines = 10000000;
    int reps = 3;
    // The defaults for both repetition counts are odd, so a printed median is a time that was
    // really measured and not the mean of two.
    int startupReps = 9;
    bool xterm = true;
    // Wins over floodOnly when both are given, because Driver::run tests it first.
    bool startupOnly = false;
    bool screenReader = false;  // also the app runs with a screen reader's client listening
    bool floodOnly = false;     // only the block-buffered flood
    // An earlier build's korvane-setup (beside its own kit), timed alternately with this one
    // in the start-up section: before and after in the same run.
    QString startupBaseline;
};

// Takes its argument by value, since sorting must not disturb the caller's vector, which is later
// listed in run order. {5, 1, 9} gives 5, {3, 1, 2, 4} gives (2 + 3) / 2 = 2.5, and an empty
// vector gives -1.
double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Keeps the order of the runs, so the second number in one list and the second in another come
// from the same repetition. That lets a burst of outside load be recognised across the rows.
QString fmtList(const std::vector<double>& v, int decimals) {
    QStringList parts;
    for (double x : v) parts << QString::number(x, 'f', decimals);
    return parts.join(QStringLiteral(" "));
}

class Driver {
public:
    // Needs an existing QCoreApplication, which is where applicationDirPath comes from. The app
    // and the two comparison programs of the start-up section are expected in the same directory
    // as this executable.
    explicit Driver(const Options& o) : m_o(o) {
        m_tool = QStringLiteral(KVN_BENCH_DIR "/flood_tool.py");
        m_bin = QCoreApplication::applicationDirPath();
    }

    int run();

private:
    void startup(QTextStream& out, bool haveDisplay);
    int screenReaderRuns(QTextStream& out, double fileM, double richFileM, double appM,
                         double richAppM, double stallM);
    int blockFlood(QTextStream& out);

    // Common starting point for the children's environments. `home` has to exist until the child
    // has ended, so each caller holds its QTemporaryDir in a local that outlives the run.
    QProcessEnvironment baseEnv(const QString& home) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        // Private, so that Qt neither warns nor shares a runtime folder with anyone.
        QDir().mkpath(home + QStringLiteral("/runtime"));
        QFile::setPermissions(home + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
        // With this variable gone, programs that follow the XDG rules fall back to .config under
        // the private HOME, and the user's own settings neither influence a run nor get changed by
        // it.
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        env.insert(QStringLiteral("PYTHONUNBUFFERED"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
        // Values exported in the shell that started the benchmark must not steer a child. The
        // removal comes first and the callers add their own values afterwards; the other way round
        // it would wipe the kit and page that appRunChild sets.
        for (const char* name : {"KVN_SETUP_PAGE", "KVN_SETUP_AUTOSTART", "KVN_SETUP_DRY_RUN",
                                 "KVN_SETUP_KIT", "KVN_BENCH_FIRST_PAINT"})
            env.remove(QString::fromLatin1(name));
        return env;
    }

    // Runs a program to its end; returns its wall time in seconds (or -1) and its output.
    static double timed(const QString& program, const QStringList& args,
                        const QProcessEnvironment& env, QByteArray* out = nullptr,
                        int timeoutMs = 600000) {
        QProcess p;
        p.setProcessEnvironment(env);
        // The clock starts before the process is created, so starting the program, and the shell
        // around it where there is one, is part of the time. This applies to the baselines and the
        // measured programs alike.
        const qint64 t0 = monotonicNs();
        p.start(program, args);
        // While waiting, QProcess keeps reading the child's output into memory, so a child that
        // writes a lot does not block on a full pipe. A program that cannot be started also ends
        // up here as false and gives -1.
        const bool ended = p.waitForFinished(timeoutMs);
        const qint64 t1 = monotonicNs();
        if (!ended) {
            // The second wait lets the killed process be reaped before its QProcess is destroyed
            // and before the caller removes the temporary directory.
            p.kill();
            p.waitForFinished();
        }
        if (out) *out = p.readAllStandardOutput();
        if (!ended || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            // The children's chatter (Qt's platform notes) is shown only when they fail.
            std::fprintf(stderr, "%s failed:\n%s\n", qPrintable(program),
                         p.readAllStandardError().constData());
            return -1;
        }
        return double(t1 - t0) / 1e9;
    }

    // The baseline: the same tool with the same settings, its output redirected straight into a
    // file. The progress run is called with 0 lines, and its amount of work comes from the rewrite
    // count instead.
    double fileRun(qint64 lines, bool rich = false, bool progress = false) {
        QTemporaryDir dir;
        QProcessEnvironment env = baseEnv(dir.path());
        if (rich) env.insert(QStringLiteral("KVN_BENCH_RICH"), QStringLiteral("1"));
        if (progress) {
            env.insert(QStringLiteral("KVN_BENCH_PROGRESS"), QStringLiteral("1"));
            env.insert(QStringLiteral("KVN_BENCH_REWRITES"), QString::number(kProgressRewrites));
        }
        env.insert(QStringLiteral("KVN_BENCH_LINES"), QString::number(lines));
        env.insert(QStringLiteral("KVN_BENCH_TOOL"), m_tool);
        env.insert(QStringLiteral("KVN_BENCH_OUT"), dir.filePath(QStringLiteral("out.txt")));
        // The argument after the script becomes the shell's $0, here the interpreter, and the
        // other paths arrive as quoted variables, so spaces in them do no harm. exec replaces the
        // shell, so no extra process stays around during the measurement.
        return timed(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("exec \"$0\" \"$KVN_BENCH_TOOL\" > \"$KVN_BENCH_OUT\""), kPython},
            env);
    }

    // The time covers the whole life of the xterm process, opening and closing its window
    // included. It needs a display, which run() checks before calling it.
    double xtermRun(qint64 lines) {
        QTemporaryDir dir;
        QProcessEnvironment env = baseEnv(dir.path());
        env.insert(QStringLiteral("KVN_BENCH_LINES"), QString::number(lines));
        env.insert(QStringLiteral("KVN_BENCH_TOOL"), m_tool);
        return timed(QStringLiteral("xterm"),
                     {QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                      QStringLiteral("exec %1 \"$KVN_BENCH_TOOL\"").arg(kPython)},
                     env);
    }

    // The app on the display with its accessibility bridge on, a reader's client listening.
    std::map<QString, double> appRunChild(qint64 lines, bool rich, bool screenReader,
                                          bool block = false, bool progress = false) {
        // Builds a throwaway kit in which the flood tool stands under the name of the build tool,
        // so the app takes its ordinary path from startBuild to the finished state with a known
        // amount of output. The directory disappears with this local when the function returns.
        QTemporaryDir home;
        const QString kit = home.filePath(QStringLiteral("kit"));
        QDir().mkpath(kit + QStringLiteral("/tools"));
        QFile::copy(m_tool, kit + QStringLiteral("/tools/kvn_setup_cmd.py"));
        QProcessEnvironment env = baseEnv(home.path());
        if (rich) env.insert(QStringLiteral("KVN_BENCH_RICH"), QStringLiteral("1"));
        if (block) env.insert(QStringLiteral("KVN_BENCH_BLOCK"), QStringLiteral("1"));
        if (progress) {
            env.insert(QStringLiteral("KVN_BENCH_PROGRESS"), QStringLiteral("1"));
            env.insert(QStringLiteral("KVN_BENCH_REWRITES"), QString::number(kProgressRewrites));
        }
        env.insert(QStringLiteral("KVN_BENCH_LINES"), QString::number(lines));
        env.insert(QStringLiteral("KVN_SETUP_KIT"), kit);
        // Has to lead to the Build page, since appRun gives up with code 2 when a different page
        // is current.
        env.insert(QStringLiteral("KVN_SETUP_PAGE"), QStringLiteral("4"));
        // The screen reader run needs a real display for xcb, which run() makes sure of before it
        // enters section 5. The other app runs use the offscreen platform and work without one.
        if (screenReader) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
            env.insert(QStringLiteral("KVN_BENCH_FOCUS_LOG"), QStringLiteral("1"));
        } else {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        }
        QByteArray out;
        std::map<QString, double> result;
        // Starts this same executable again, and main turns --app-run into a call of appRun. A
        // failed run gives an empty map, so callers must test empty() before they use at().
        if (timed(QCoreApplication::applicationFilePath(), {QStringLiteral("--app-run")}, env,
                  &out) < 0)
            return result;
        // "seconds 12.500000" becomes result["seconds"] = 12.5. The empty piece after the last
        // newline has a single part and is skipped, as is other text that does not consist of two
        // words.
        for (const QByteArray& line : out.split('\n')) {
            const QList<QByteArray> kv = line.split(' ');
            if (kv.size() == 2) result[QString::fromLatin1(kv[0])] = kv[1].toDouble();
        }
        return result;
    }

    // Short form for the plain offscreen runs. The longer overload has no default for
    // screenReader, so calls with one or two arguments resolve to this one without ambiguity.
    std::map<QString, double> appRunChild(qint64 lines, bool rich = false) {
        return appRunChild(lines, rich, false);
    }

    // The block-buffered flood: the tool alone, its output thrown away (the floor).
    // With `terminal`, on a pseudo-terminal read as a terminal would (bench/pty_run.py).
    double blockToolRun(qint64 lines, bool rich, bool terminal = false) {
        // The terminal form passes pty_run.py the same two numbers as cliRun does, so that the
        // tool alone and the command line run under equal conditions and their ratio shows the
        // front end's share.
        QTemporaryDir dir;
        QProcessEnvironment env = blockEnv(dir.path(), lines, rich);
        env.insert(QStringLiteral("KVN_BENCH_PTY"), QStringLiteral(KVN_BENCH_DIR "/pty_run.py"));
        const QString script = terminal
                                   ? QStringLiteral(
                                         "exec \"$0\" \"$KVN_BENCH_PTY\" 120 40 \"$0\" "
                                         "\"$KVN_BENCH_TOOL\" > /dev/null")
                                   : QStringLiteral("exec \"$0\" \"$KVN_BENCH_TOOL\" > /dev/null");
        return timed(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, kPython}, env);
    }

    // Where the command line's output goes in a block-buffered flood.
    enum class CliSink { devNull, pipe, terminal };

    // `korvane-setup --cli build --dry-run` with the flood tool as its kit's build tool.
    // Its output to /dev/null, through a pipe to a reader, or on a pseudo-terminal (with the
    // status line) read as a terminal would. Returns the seconds, or -1; a pipe run also
    // counts the lines that came through into `pipeLines`.
    double cliRun(qint64 lines, bool rich, CliSink sink, qint64* pipeLines = nullptr) {
        QTemporaryDir home;
        const QString kit = home.filePath(QStringLiteral("kit"));
        QDir().mkpath(kit + QStringLiteral("/tools"));
        QFile::copy(m_tool, kit + QStringLiteral("/tools/kvn_setup_cmd.py"));
        for (const char* name : {"game.nsp", "prod.keys"}) {
            QFile f(home.filePath(QLatin1String(name)));
            if (f.open(QIODevice::WriteOnly)) f.write("bench");
        }
        QProcessEnvironment env = blockEnv(home.path(), lines, rich);
        env.insert(QStringLiteral("KVN_SETUP_KIT"), kit);
        env.insert(QStringLiteral("KVN_BENCH_APP"), m_bin + QStringLiteral("/korvane-setup"));
        env.insert(QStringLiteral("KVN_BENCH_PTY"), QStringLiteral(KVN_BENCH_DIR "/pty_run.py"));
        // Fixes what programs commonly consult before using colours or a status line, so the
        // result does not depend on the terminal the benchmark was started from.
        env.insert(QStringLiteral("TERM"), QStringLiteral("xterm"));
        env.remove(QStringLiteral("NO_COLOR"));
        // A piece of shell text, not a finished command: the variables are expanded by sh when the
        // script runs, inside quotes. It is placed into each of the three scripts below, which
        // differ only in where the output goes.
        const QString build = QStringLiteral(
            "\"$KVN_BENCH_APP\" --cli build --dry-run --nsp \"$HOME/game.nsp\" "
            "--keys \"$HOME/prod.keys\"");
        QString script;
        switch (sink) {
        case CliSink::devNull:
            script = QStringLiteral("exec ") + build + QStringLiteral(" > /dev/null");
            break;
        // A pipeline ends with the status of its last command, here wc, so a failed front end
        // would look like a success. Its status is therefore written to a file inside the braces
        // and handed on by the final exit.
        case CliSink::pipe:
            // The pipe's reader counts the lines; the front end's own status is kept.
            script = QStringLiteral("{ ") + build +
                     QStringLiteral(
                         "; echo $? > \"$HOME/status\"; } | wc -l > \"$HOME/count\"; "
                         "exit $(cat \"$HOME/status\")");
            break;
        case CliSink::terminal:
            script = QStringLiteral("exec \"$0\" \"$KVN_BENCH_PTY\" 120 40 ") + build +
                     QStringLiteral(" > /dev/null");
            break;
        }
        const double s =
            timed(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, kPython}, env);
        // Has to be read before `home` goes out of scope and takes the file with it. If there is
        // no count the value is -1, which can never equal the expected number of lines.
        if (pipeLines) {
            QFile count(home.filePath(QStringLiteral("count")));
            *pipeLines =
                count.open(QIODevice::ReadOnly) ? count.readAll().trimmed().toLongLong() : -1;
        }
        return s;
    }

    // Shared by the tool-alone and the command line runs, so both get the same workload.
    // appRunChild sets KVN_BENCH_BLOCK by itself because it prepares its environment differently.
    QProcessEnvironment blockEnv(const QString& home, qint64 lines, bool rich) const {
        QProcessEnvironment env = baseEnv(home);
        env.insert(QStringLiteral("KVN_BENCH_BLOCK"), QStringLiteral("1"));
        if (rich) env.insert(QStringLiteral("KVN_BENCH_RICH"), QStringLiteral("1"));
        env.insert(QStringLiteral("KVN_BENCH_LINES"), QString::number(lines));
        env.insert(QStringLiteral("KVN_BENCH_TOOL"), m_tool);
        return env;
    }

    // Time from exec to the first painted frame, in ms, or -1.
    double startupRun(const QString& program, const QString& qpa) {
        // A new home for each run, so every start finds no saved settings and no run profits from
        // files left by the one before.
        QTemporaryDir home;
        QProcessEnvironment env = baseEnv(home.path());
        env.insert(QStringLiteral("KVN_BENCH_FIRST_PAINT"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), qpa);
        QProcess p;
        p.setProcessEnvironment(env);
        const qint64 t0 = monotonicNs();
        p.start(program, {});
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        const QByteArray out = p.readAllStandardOutput();
        // Finding the line decides about success here; the exit code is not consulted. The end
        // time is the child's own stamp, so what it does between painting and exiting is not
        // counted. Started at 5,000,000,000 ns and stamped 5,180,000,000, the result is 180 ms.
        // The offset 12 is the length of "first-paint " with its space.
        const qsizetype at = out.indexOf("first-paint ");
        if (at < 0) return -1;
        const qint64 t1 = out.mid(at + 12).split('\n')[0].toLongLong();
        return double(t1 - t0) / 1e6;
    }

public:
    // The progress workload: rewrites of one row at 10 kHz, so it lasts this over 10,000 s.
    static constexpr qint64 kProgressRewrites = 30000;

private:
    Options m_o;
    QString m_tool;
    QString m_bin;
};

void Driver::startup(QTextStream& out, bool haveDisplay) {
    // The three programs alternate, so that load from elsewhere hits them alike. The first
    // frame's text alone (plain labels in the design's fonts) is the floor of what the first
    // frame costs: the app's excess over it is its own doing.
    out << "\n3. Start-up: exec to first painted frame, " << m_o.startupReps << " runs each\n";
    QStringList platforms{QStringLiteral("offscreen")};
    if (haveDisplay) platforms << QStringLiteral("xcb");
    const auto ms = [](double v) { return QString::number(v, 'f', 1); };
    const auto ratio = [](double v) { return QString::number(v, 'f', 2); };
    for (const QString& qpa : platforms) {
        std::vector<double> appMs, minMs, textMs, baseMs;
        // All programs get one run per round instead of one block each. The baseline, when given,
        // goes first in each round.
        for (int i = 0; i < m_o.startupReps; ++i) {
            if (!m_o.startupBaseline.isEmpty())
                baseMs.push_back(startupRun(m_o.startupBaseline, qpa));
            appMs.push_back(startupRun(m_bin + QStringLiteral("/korvane-setup"), qpa));
            minMs.push_back(
                startupRun(m_bin + QStringLiteral("/korvane-bench-minimal-window"), qpa));
            textMs.push_back(
                startupRun(m_bin + QStringLiteral("/korvane-bench-first-frame-text"), qpa));
        }
        const double a = median(appMs), m = median(minMs), t = median(textMs);
        // A failed start is stored as -1. If such values pull the median of the app or of the
        // minimal window down to zero or below, the target counts as missed instead of being met
        // by a negative ratio.
        const bool met = a > 0 && m > 0 && a / m <= 1.3;
        out << "  " << qpa << ": app " << ms(a) << " ms   [" << fmtList(appMs, 1) << "]\n";
        out << "  " << qpa << ": minimal window " << ms(m) << " ms   [" << fmtList(minMs, 1)
            << "]\n";
        out << "  " << qpa << ": first frame's text alone " << ms(t) << " ms   ["
            << fmtList(textMs, 1) << "]\n";
        out << "  " << qpa << ": app / minimal = " << ratio(a / m)
            << "   (target <= 1.30: " << (met ? "met" : "MISSED") << ")\n";
        out << "  " << qpa << ": first frame's text alone / minimal = " << ratio(t / m)
            << ",  app / first frame's text alone = " << ratio(a / t) << "\n";
        if (!baseMs.empty()) {
            const double b = median(baseMs);
            out << "  " << qpa << ": baseline app " << ms(b) << " ms   [" << fmtList(baseMs, 1)
                << "],  baseline / minimal = " << ratio(b / m) << "\n";
        }
        out.flush();
    }
}

// Prints the sections in the order 1, 1b, 2, 5, 3, 4 and returns 1 as soon as a run it depends on
// fails. A missed target is only printed and does not change the exit status.
int Driver::run() {
    QTextStream out(stdout);
    const bool haveDisplay = !qEnvironmentVariable("DISPLAY").isEmpty();
    const bool xterm = m_o.xterm && haveDisplay;
    out << "korvane-bench: " << m_o.reps << " repetitions of " << m_o.lines
        << " lines each (medians, single runs listed)\n";
    out << "cores online: " << QThread::idealThreadCount() << ", load average: ";
    {
        QFile f(QStringLiteral("/proc/loadavg"));
        out << (f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray("?")) << "\n";
    }
    out.flush();
    if (m_o.startupOnly) {
        startup(out, haveDisplay);
        return 0;
    }
    if (m_o.floodOnly) return blockFlood(out);

    // 1 and 2: throughput and responsiveness, the three ways interleaved so that a burst of
    // load from elsewhere hits all of them alike.
    std::vector<double> fileS, appS, xtermS, stall, paints, gap, hwm1;
    std::vector<double> richFileS, richAppS, richStall, richGap;
    // Three values join per repetition, in the order rich, progress, plain, so three repetitions
    // list nine numbers.
    std::vector<double> sliceCpu;  // every app run of 1 and 2: its longest slice, thread time
    std::vector<double> progressFileS, progressS, progressStall, progressGap, progressHwm;
    // Falls to false at the first run with a wrong count and stays there. It is reported as "NO"
    // further down and does not stop the benchmark. With the default 1,000,000 lines each run must
    // show 1,000,002.
    bool allLines = true;
    for (int i = 0; i < m_o.reps; ++i) {
        // The rich workload: compiler-like output with colours, CR rows and long lines.
        richFileS.push_back(fileRun(m_o.lines, true));
        const auto rr = appRunChild(m_o.lines, true);
        if (rr.empty() || rr.at(QStringLiteral("status")) != 0) {
            out << "the rich app run failed\n";
            return 1;
        }
        richAppS.push_back(rr.at(QStringLiteral("seconds")));
        richStall.push_back(rr.at(QStringLiteral("stall_ms")));
        richGap.push_back(rr.at(QStringLiteral("paint_gap_ms")));
        sliceCpu.push_back(rr.at(QStringLiteral("slice_cpu_ms")));
        if (rr.at(QStringLiteral("lines_seen")) != double(m_o.lines + 2)) allLines = false;
        // The progress workload: carriage-return rewrites at 10 kHz, shown as they come.
        progressFileS.push_back(fileRun(0, false, true));
        // The arguments after the zero lines are rich, screenReader and block, all off, then
        // progress. The number of log lines is not compared for this run, since its work is
        // rewriting one row.
        const auto pr = appRunChild(0, false, false, false, true);
        if (pr.empty() || pr.at(QStringLiteral("status")) != 0) {
            out << "the progress app run failed\n";
            return 1;
        }
        progressS.push_back(pr.at(QStringLiteral("seconds")));
        progressStall.push_back(pr.at(QStringLiteral("stall_ms")));
        progressGap.push_back(pr.at(QStringLiteral("paint_gap_ms")));
        progressHwm.push_back(pr.at(QStringLiteral("hwm_kb")) / 1024.0);
        sliceCpu.push_back(pr.at(QStringLiteral("slice_cpu_ms")));
        fileS.push_back(fileRun(m_o.lines));
        const auto r = appRunChild(m_o.lines);
        if (r.empty() || r.at(QStringLiteral("status")) != 0) {
            out << "the app run failed\n";
            return 1;
        }
        appS.push_back(r.at(QStringLiteral("seconds")));
        stall.push_back(r.at(QStringLiteral("stall_ms")));
        paints.push_back(r.at(QStringLiteral("paints")));
        gap.push_back(r.at(QStringLiteral("paint_gap_ms")));
        sliceCpu.push_back(r.at(QStringLiteral("slice_cpu_ms")));
        hwm1.push_back(r.at(QStringLiteral("hwm_kb")) / 1024.0);
        // The tool's lines plus "Building in" and "Finished".
        if (r.at(QStringLiteral("lines_seen")) != double(m_o.lines + 2)) allLines = false;
        if (xterm) xtermS.push_back(xtermRun(m_o.lines));
        out << "  rep " << (i + 1) << ": file " << QString::number(fileS.back(), 'f', 3)
            << " s, app " << QString::number(appS.back(), 'f', 3) << " s, rich file "
            << QString::number(richFileS.back(), 'f', 3) << " s, rich app "
            << QString::number(richAppS.back(), 'f', 3) << " s";
        if (xterm) out << ", xterm " << QString::number(xtermS.back(), 'f', 3) << " s";
        out << "\n";
        out.flush();
    }

    const double fileM = median(fileS), appM = median(appS), xtermM = median(xtermS);
    // Millions of lines per second for a run of m_o.lines: 1,000,000 lines in 2.5 s print as
    // 0.400. For a run with another line count the time has to be scaled first, as the memory
    // section does.
    const auto lps = [&](double s) { return QString::number(double(m_o.lines) / s / 1e6, 'f', 3); };
    out << "\n1. Throughput (" << m_o.lines
        << " lines, 20-200 bytes, markers, errors, bad UTF-8)\n";
    out << "  file (shell redirection)  " << QString::number(fileM, 'f', 3) << " s  " << lps(fileM)
        << " M lines/s   [" << fmtList(fileS, 3) << "]\n";
    out << "  app (offscreen, startBuild to finished)  " << QString::number(appM, 'f', 3) << " s  "
        << lps(appM) << " M lines/s   [" << fmtList(appS, 3) << "]\n";
    if (xterm)
        out << "  xterm (Xvfb, until exit)  " << QString::number(xtermM, 'f', 3) << " s  "
            << lps(xtermM) << " M lines/s   [" << fmtList(xtermS, 3) << "]\n";
    else
        out << "  xterm: skipped (--no-xterm, or no DISPLAY: run through scripts/bench.sh)\n";
    out << "  app / file  = " << QString::number(appM / fileM, 'f', 2)
        << "   (target <= 1.30: " << (appM / fileM <= 1.3 ? "met" : "MISSED") << ")\n";
    if (xterm)
        out << "  app / xterm = " << QString::number(appM / xtermM, 'f', 2)
            << "   (target < 1.00: " << (appM < xtermM ? "met" : "MISSED") << ")\n";
    const double richFileM = median(richFileS), richAppM = median(richAppS);
    out << "  rich workload (colour escapes on a third of the lines, CR progress rows, 1% over\n"
           "  1,000 characters, four over 100,000 of which one is 300,000):\n";
    out << "  rich file (shell redirection)  " << QString::number(richFileM, 'f', 3) << " s  "
        << lps(richFileM) << " M lines/s   [" << fmtList(richFileS, 3) << "]\n";
    out << "  rich app (offscreen, startBuild to finished)  " << QString::number(richAppM, 'f', 3)
        << " s  " << lps(richAppM) << " M lines/s   [" << fmtList(richAppS, 3) << "]\n";
    out << "  rich app / rich file  = " << QString::number(richAppM / richFileM, 'f', 2)
        << "   (target <= 1.50: " << (richAppM / richFileM <= 1.5 ? "met" : "MISSED") << ")\n";
    out << "  every line reached the model: " << (allLines ? "yes" : "NO") << "\n";
    out.flush();
    // Section 1b does its own runs here, after the loop above, and compares them with its own
    // floor. None of the medians from section 1 enter into it.
    if (blockFlood(out) != 0) return 1;

    const double stallM = median(stall), gapM = median(gap);
    out << "\n2. Responsiveness during the app runs\n";
    out << "  longest event-loop stall (5 ms timer lateness)  " << QString::number(stallM, 'f', 1)
        << " ms   [" << fmtList(stall, 1) << "]   (target <= " << kStallTargetMs << ": "
        << (*std::max_element(stall.begin(), stall.end()) <= kStallTargetMs ? "met" : "MISSED")
        << ")\n";
    out << "  longest gap between log view paints  " << QString::number(gapM, 'f', 1) << " ms   ["
        << fmtList(gap, 1) << "]   (target <= " << kGapTargetMs << ": "
        << (*std::max_element(gap.begin(), gap.end()) <= kGapTargetMs ? "met" : "MISSED") << ")\n";
    out << "  rich workload: longest stall (the 300,000-character line wrapped and scrolled past "
           "included)  "
        << QString::number(median(richStall), 'f', 1) << " ms   [" << fmtList(richStall, 1)
        << "]   (target <= " << kStallTargetMs << ": "
        << (*std::max_element(richStall.begin(), richStall.end()) <= kStallTargetMs ? "met"
                                                                                    : "MISSED")
        << ")\n";
    out << "  rich workload: longest gap between log view paints  "
        << QString::number(median(richGap), 'f', 1) << " ms   [" << fmtList(richGap, 1)
        << "]   (target <= " << kGapTargetMs << ": "
        << (*std::max_element(richGap.begin(), richGap.end()) <= kGapTargetMs ? "met" : "MISSED")
        << ")\n";
    {
        // 30,000 rewrites at 10,000 a second give 3.0 s, the shortest time the tool's pace allows.
        // The app / paced ratio therefore also contains start-up and the end of the build.
        const double paced = double(kProgressRewrites) / 10000.0;
        const double ps = median(progressS);
        out << "  progress workload (" << kProgressRewrites
            << " carriage-return rewrites at 10 kHz, paced " << QString::number(paced, 'f', 1)
            << " s): app " << QString::number(ps, 'f', 3) << " s   [" << fmtList(progressS, 3)
            << "]   app / paced = " << QString::number(ps / paced, 'f', 2) << "\n";
        // With a file median of 3.000 s, an app median of 3.012 s gives 1.004, prints as 1.00 and
        // is met, while 3.016 s gives 1.0053, prints as 1.01 and is missed.
        const double pf = median(progressFileS);
        // Both runs keep the tool's own pace, so they differ by its timer's jitter: the
        // ratio is judged at the resolution it is printed in.
        const bool noSlower = ps / pf < 1.005;
        out << "  progress workload into a file " << QString::number(pf, 'f', 3) << " s   ["
            << fmtList(progressFileS, 3) << "]   app / file = " << QString::number(ps / pf, 'f', 2)
            << "   (target <= 1.00: " << (noSlower ? "met" : "MISSED") << ")\n";
        out << "  progress workload: longest stall  "
            << QString::number(median(progressStall), 'f', 1) << " ms   ["
            << fmtList(progressStall, 1) << "]   (target <= " << kStallTargetMs << ": "
            << (*std::max_element(progressStall.begin(), progressStall.end()) <= kStallTargetMs
                    ? "met"
                    : "MISSED")
            << "),  longest gap between paints  " << QString::number(median(progressGap), 'f', 1)
            << " ms   [" << fmtList(progressGap, 1) << "]   (target <= " << kGapTargetMs << ": "
            << (*std::max_element(progressGap.begin(), progressGap.end()) <= kGapTargetMs
                    ? "met"
                    : "MISSED")
            << "),  peak RSS " << QString::number(median(progressHwm), 'f', 1) << " MB\n";
    }
    out << "  longest slice of the event loop in the main thread's own time (plain, rich and "
           "progress runs; the stalls above add the waits for a core of a loaded machine)  "
        << QString::number(*std::max_element(sliceCpu.begin(), sliceCpu.end()), 'f', 1) << " ms   ["
        << fmtList(sliceCpu, 1) << "]   (target <= " << kStallTargetMs << ": "
        << (*std::max_element(sliceCpu.begin(), sliceCpu.end()) <= kStallTargetMs ? "met"
                                                                                  : "MISSED")
        << ")\n";
    // The rate divides by the full build time, although paints are counted only from the tool's
    // first line on, so it is an average over slightly more than the counted span.
    out << "  log view paints per run  " << QString::number(median(paints), 'f', 0) << "   ["
        << fmtList(paints, 0) << "]   (" << QString::number(median(paints) / appM, 'f', 1)
        << " per second)\n";
    out.flush();

    if (m_o.screenReader) {
        if (!haveDisplay) {
            out << "\n5. With a screen reader: skipped (no DISPLAY: run through "
                   "scripts/bench.sh)\n";
        } else if (screenReaderRuns(out, fileM, richFileM, appM, richAppM, stallM) != 0) {
            return 1;
        }
    }

    startup(out, haveDisplay);

    // 4: memory after 1M and 10M lines.
    out << "\n4. Memory: peak RSS (VmHWM) of the app process\n";
    // One run is made at this size, so its figures are single values, set against the median of
    // the smaller runs.
    const auto big = appRunChild(m_o.bigLines);
    if (big.empty()) {
        out << "  the " << m_o.bigLines << "-line run failed\n";
        return 1;
    }
    const double h1 = median(hwm1), h10 = big.at(QStringLiteral("hwm_kb")) / 1024.0;
    out << "  after " << m_o.lines << " lines  " << QString::number(h1, 'f', 1) << " MB   ["
        << fmtList(hwm1, 1) << "]\n";
    // lps assumes m_o.lines, so the time is first scaled to that many lines: 25 s for 10,000,000
    // lines become 2.5 s per 1,000,000, which prints as 0.400 M lines/s.
    out << "  after " << m_o.bigLines << " lines  " << QString::number(h10, 'f', 1) << " MB   ("
        << QString::number(big.at(QStringLiteral("seconds")), 'f', 1) << " s, "
        << lps(big.at(QStringLiteral("seconds")) * double(m_o.lines) / double(m_o.bigLines))
        << " M lines/s, longest stall "
        << QString::number(big.at(QStringLiteral("stall_ms")), 'f', 1)
        << " ms, longest slice in the main thread's own time "
        << QString::number(big.at(QStringLiteral("slice_cpu_ms")), 'f', 1) << " ms)\n";
    // The difference takes out what the app needs regardless of output, such as Qt and the window,
    // and leaves what the additional lines cost.
    out << "  growth  " << QString::number(h10 - h1, 'f', 1)
        << " MB   (target <= 30: " << (h10 - h1 <= 30 ? "met" : "MISSED") << ")\n";
    return 0;
}

int Driver::blockFlood(QTextStream& out) {
    // A tool that block-buffers its output, as compilers and make do into a pipe: alone it is
    // fast, so here the front ends' own cost per line shows. Both workloads, each way, the
    // ways interleaved so that load from elsewhere hits all of them alike.
    struct Way {
        const char* name;
        // Highest accepted ratio to the floor. Zero marks a row that is a floor itself: it is
        // printed but not judged.
        double target;
        // Takes true for the rich workload and returns seconds. A negative value means failure and
        // ends the section with 1.
        std::function<double(bool)> run;
        std::vector<double> plain{}, rich{};
    };
    bool allLines = true;
    const qint64 expected = m_o.lines + 2;  // the tool's lines, "Building in" and the outcome
    // The order matters when the table is printed: ways[0] must be the tool writing to /dev/null,
    // the floor of all ratios, and the tool alone in the terminal must come before the command
    // line in the terminal. The lambdas capture locals by reference and are called only within
    // this function.
    std::vector<Way> ways{
        {"tool alone (to /dev/null, the floor)", 0,
         [&](bool rich) { return blockToolRun(m_o.lines, rich); }},
        {"command line to /dev/null", 1.5,
         [&](bool rich) { return cliRun(m_o.lines, rich, CliSink::devNull); }},
        {"command line to a pipe", 1.5,
         [&](bool rich) {
             // wc counts the newlines that came through the pipe, so a line lost or added by the
             // front end shows as a difference from `expected`.
             qint64 n = 0;
             const double s = cliRun(m_o.lines, rich, CliSink::pipe, &n);
             if (n != expected) allLines = false;
             return s;
         }},
        // The terminal costs the tool itself far more than /dev/null does: beside its own row,
        // the command line in it is set against the tool alone in the same terminal.
        {"tool alone in a terminal (pty, its floor)", 0,
         [&](bool rich) { return blockToolRun(m_o.lines, rich, true); }},
        {"command line in a terminal (pty, status line)", 1.5,
         [&](bool rich) { return cliRun(m_o.lines, rich, CliSink::terminal); }},
        {"app (offscreen, startBuild to finished)", 2.0,
         [&](bool rich) {
             // screenReader is off and block is on. A failed run is turned into -1 to match the
             // other ways, which get their -1 from timed().
             const auto r = appRunChild(m_o.lines, rich, false, true);
             if (r.empty() || r.at(QStringLiteral("status")) != 0) return -1.0;
             if (r.at(QStringLiteral("lines_seen")) != double(m_o.lines + 2)) allLines = false;
             return r.at(QStringLiteral("seconds"));
         }},
    };
    for (int i = 0; i < m_o.reps; ++i) {
        for (Way& w : ways) {
            w.plain.push_back(w.run(false));
            w.rich.push_back(w.run(true));
            if (w.plain.back() < 0 || w.rich.back() < 0) {
                out << "the block-buffered run \"" << w.name << "\" failed\n";
                return 1;
            }
        }
        out << "  block-buffered rep " << (i + 1) << ":";
        for (const Way& w : ways)
            out << " " << QString::number(w.plain.back(), 'f', 3) << "/"
                << QString::number(w.rich.back(), 'f', 3);
        out << " s (plain/rich)\n";
        out.flush();
    }
    const double floorPlain = median(ways[0].plain), floorRich = median(ways[0].rich);
    const auto f = [](double v, int d = 3) { return QString::number(v, 'f', d); };
    out << "\n1b. Block-buffered flood (the tool writes 4 KiB at a time, as compilers and make do\n"
           "  into a pipe; "
        << m_o.lines
        << " lines plain, and the rich workload), against the tool\n"
           "  alone to /dev/null\n";
    // Overwritten by each row without a target. The /dev/null row sets them first, then the tool
    // alone in the terminal replaces the values, and those are what the command line in the
    // terminal is divided by.
    double termPlain = 0, termRich = 0;  // the latest floor row's medians
    for (const Way& w : ways) {
        const double p = median(w.plain), r = median(w.rich);
        out << "  " << QString::fromLatin1(w.name).leftJustified(48) << f(p) << " s  rich " << f(r)
            << " s   [" << fmtList(w.plain, 3) << " / rich " << fmtList(w.rich, 3) << "]\n";
        if (w.target <= 0) {
            termPlain = p;
            termRich = r;
            continue;
        }
        // Both workloads have to stay within the limit. With both floors at 0.5 s and a target of
        // 1.5, a plain time of 0.6 s gives 1.2, but a rich time of 0.9 s gives 1.8, so the row is
        // missed.
        const bool met = p / floorPlain <= w.target && r / floorRich <= w.target;
        out << "    / floor = " << f(p / floorPlain, 2) << ", rich " << f(r / floorRich, 2)
            << "   (target <= " << f(w.target, 2) << ": " << (met ? "met" : "MISSED") << ")\n";
        // Rows are picked by their name, so renaming a way can add or drop this extra ratio. The
        // floor row whose name also has the word never gets here because of the `continue` above.
        if (QByteArray(w.name).contains("terminal"))
            out << "    / the tool alone in the terminal = " << f(p / termPlain, 2) << ", rich "
                << f(r / termRich, 2) << "\n";
    }
    out << "  every line came through (pipe and app): " << (allLines ? "yes" : "NO") << "\n";
    out.flush();
    return 0;
}

// Repeats the plain and rich app runs with a listener attached. The medians passed in come from
// sections 1 and 2 of the same benchmark run and serve as the left column and as the file
// baselines, which are not measured again.
int Driver::screenReaderRuns(QTextStream& out, double fileM, double richFileM, double appM,
                             double richAppM, double stallM) {
    // The reader's client: on the session's accessibility bus (scripts/bench.sh starts both).
    QProcess listener;
    listener.setProcessChannelMode(QProcess::SeparateChannels);
    listener.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral(KVN_BENCH_DIR "/a11y_listener.py")});
    // The app runs must not begin before the listener has announced itself, or the first ones
    // could pass without anybody listening. A listener that cannot be started, stays silent for 30
    // s or prints something else first ends the section.
    if (!listener.waitForReadyRead(30000) || !listener.readLine().startsWith("ready")) {
        out << "\n5. With a screen reader: the listener did not start (python3-pyatspi, "
               "the accessibility bus?)\n"
            << listener.readAllStandardError();
        listener.kill();
        listener.waitForFinished();
        return 1;
    }
    std::vector<double> appS, richS, stall, richStall, gap, richGap, sliceCpu;
    for (int i = 0; i < m_o.reps; ++i) {
        const auto rich = appRunChild(m_o.lines, true, true);
        const auto plain = appRunChild(m_o.lines, false, true);
        if (rich.empty() || plain.empty() || rich.at(QStringLiteral("status")) != 0 ||
            plain.at(QStringLiteral("status")) != 0) {
            out << "the app run with a screen reader failed\n";
            // The listener is still running at this point, so the early return has to stop it and
            // wait, instead of leaving that to the destructor of a running QProcess.
            listener.kill();
            listener.waitForFinished();
            return 1;
        }
        richS.push_back(rich.at(QStringLiteral("seconds")));
        richStall.push_back(rich.at(QStringLiteral("stall_ms")));
        appS.push_back(plain.at(QStringLiteral("seconds")));
        stall.push_back(plain.at(QStringLiteral("stall_ms")));
        gap.push_back(plain.at(QStringLiteral("paint_gap_ms")));
        richGap.push_back(rich.at(QStringLiteral("paint_gap_ms")));
        sliceCpu.push_back(plain.at(QStringLiteral("slice_cpu_ms")));
        sliceCpu.push_back(rich.at(QStringLiteral("slice_cpu_ms")));
        out << "  screen reader rep " << (i + 1) << ": app " << QString::number(appS.back(), 'f', 3)
            << " s, rich app " << QString::number(richS.back(), 'f', 3) << " s\n";
        out.flush();
    }
    listener.terminate();
    // Its remaining output is read after the wait, so that text written while it shuts down is
    // included. The "ready" line was already consumed at the start.
    listener.waitForFinished(10000);
    const QByteArray heard = listener.readAllStandardOutput().trimmed();
    const double a = median(appS), r = median(richS);
    // The worst single run of both workloads, and the value that is judged. The left column of
    // that row shows the median of the plain runs without a reader, so the two numbers are not the
    // same kind of statistic.
    const double worst = std::max(*std::max_element(stall.begin(), stall.end()),
                                  *std::max_element(richStall.begin(), richStall.end()));
    const auto f = [](double v, int d = 3) { return QString::number(v, 'f', d); };
    out << "\n5. With a screen reader listening (xcb, accessibility bridge on, the log focused,\n"
           "  a client on the accessibility bus subscribed to text, caret, focus, name and\n"
           "  showing events, asking the focused text's length and caret line at each)\n";
    out << "                       plain run (offscreen)    with the screen reader\n";
    out << "  app / file           " << f(appM / fileM, 2) << "                     "
        << f(a / fileM, 2) << "   (target <= 1.30: " << (a / fileM <= 1.3 ? "met" : "MISSED")
        << ")\n";
    out << "  rich app / rich file " << f(richAppM / richFileM, 2) << "                     "
        << f(r / richFileM, 2)
        << "   (target <= 1.50: " << (r / richFileM <= 1.5 ? "met" : "MISSED") << ")\n";
    out << "  app seconds          " << f(appM) << "                    " << f(a) << "   ["
        << fmtList(appS, 3) << "]\n";
    out << "  rich app seconds     " << f(richAppM) << "                    " << f(r) << "   ["
        << fmtList(richS, 3) << "]\n";
    out << "  longest stall ms     " << f(stallM, 1) << "                     " << f(worst, 1)
        << "   [" << fmtList(stall, 1) << " / rich " << fmtList(richStall, 1)
        << "]   (target <= " << kStallTargetMs << ": "
        << (worst <= kStallTargetMs ? "met" : "MISSED") << ")\n";
    const double worstGap = std::max(*std::max_element(gap.begin(), gap.end()),
                                     *std::max_element(richGap.begin(), richGap.end()));
    out << "  longest paint gap ms                         " << f(worstGap, 1) << "   ["
        << fmtList(gap, 1) << " / rich " << fmtList(richGap, 1) << "]   (target <= " << kGapTargetMs
        << ": " << (worstGap <= kGapTargetMs ? "met" : "MISSED") << ")\n";
    const double worstSlice = *std::max_element(sliceCpu.begin(), sliceCpu.end());
    out << "  longest slice, main thread's own time ms     " << f(worstSlice, 1) << "   ["
        << fmtList(sliceCpu, 1) << "]   (target <= " << kStallTargetMs << ": "
        << (worstSlice <= kStallTargetMs ? "met" : "MISSED") << ")\n";
    out << "  the client: "
        << QString::fromUtf8(heard).replace(QLatin1Char('\n'), QStringLiteral(", ")) << "\n";
    out.flush();
    return 0;
}

// Starts from the defaults and works through the arguments from left to right, so a repeated
// option takes its last value. Arguments it does not know are passed over silently.
Options parseOptions(const QStringList& args) {
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // Moves i forward, so the value is not looked at again as an option. A missing or
        // unreadable number becomes 0, and the limits at the end raise it: "--lines abc" results
        // in 100 lines.
        const auto next = [&] { return i + 1 < args.size() ? args[++i].toLongLong() : 0; };
        if (a == QLatin1String("--lines"))
            o.lines = next();
        else if (a == QLatin1String("--big-lines"))
            o.bigLines = next();
        else if (a == QLatin1String("--reps"))
            o.reps = int(next());
        else if (a == QLatin1String("--startup-reps"))
            o.startupReps = int(next());
        else if (a == QLatin1String("--no-xterm"))
            o.xterm = false;
        else if (a == QLatin1String("--startup-only"))
            o.startupOnly = true;
        else if (a == QLatin1String("--screen-reader"))
            o.screenReader = true;
        else if (a == QLatin1String("--flood-only"))
            o.floodOnly = true;
        else if (a == QLatin1String("--startup-baseline") && i + 1 < args.size())
            o.startupBaseline = args[++i];
    }
    o.lines = std::max<qint64>(o.lines, 100);
    o.bigLines = std::max<qint64>(o.bigLines, o.lines);
    // At least one repetition is a precondition of run(), which dereferences max_element and calls
    // back() on the result vectors; neither is defined for an empty vector.
    o.reps = std::max(o.reps, 1);
    o.startupReps = std::max(o.startupReps, 1);
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    // The raw arguments are searched before an application object exists, because its type depends
    // on the answer and a process can have only one. The child needs the QApplication subclass for
    // widgets and slice timing; the driver makes do with QCoreApplication and so runs without a
    // display.
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--app-run") {
            SliceTimingApp app(argc, argv);
            return appRun(app);
        }
    }
    QCoreApplication app(argc, argv);
    return Driver(parseOptions(QCoreApplication::arguments())).run();
}
