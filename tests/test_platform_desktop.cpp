// The desktop decisions of the platform layer, without widgets: which terminal opens an
// install script and how its window is held open, which executable inside an app bundle is
// started and how a path is opened or revealed, where the Trash is and what counts as in it,
// the move into a Trash that does not exist yet, and the one detached start both front ends
// use, and where the window's own buttons go for a desktop's button layout.
#include "core/platform/app_bundle.h"
#include "core/platform/button_layout.h"
#include "core/platform/detached_start.h"
#include "core/platform/open_and_reveal.h"
#include "core/platform/terminal_command.h"
#include "core/platform/trash.h"
#include "core/prereqs/install_script.h"
#include "support/test_support.h"

#include <QProcess>
#include <QtTest>

#include <pthread.h>
#include <csignal>

using namespace kvn;
using namespace kvn::test;

namespace {

QByteArray plist(const QByteArray& dictBody) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict>" +
           dictBody + "</dict></plist>\n";
}

// Runs with another working folder for the scope.
struct ScopedCurrent {
    explicit ScopedCurrent(const QString& path) : old(QDir::currentPath()) {
        QDir::setCurrent(path);
    }
    ~ScopedCurrent() { QDir::setCurrent(old); }
    QString old;
};

const QString kHold = "/bin/bash \"$1\"; printf '\\nPress Enter to close. '; read -r _";
const QStringList kHoldArgs{"/bin/bash", "-c", kHold, "korvane-setup"};

const PlatformTable& tableNamed(const QString& name) {
    return name == QLatin1String("macos") ? macPlatformTable() : linuxPlatformTable();
}

// The expected command with its placeholders filled: SCRIPT is the script, BIN/ the bin folder.
QStringList filled(QStringList list, const QString& bin, const QString& script) {
    for (QString& s : list) {
        if (s == QLatin1String("SCRIPT"))
            s = script;
        else if (s.startsWith(QLatin1String("BIN/")))
            s = bin + s.mid(3);
    }
    return list;
}

// "c", "n", "x" for close, minimise (iconify), maximise: one letter per button in order.
QString letters(const QList<ButtonLayout::Button>& buttons) {
    QString out;
    for (const auto b : buttons)
        out += b == ButtonLayout::Button::close      ? QLatin1Char('c')
               : b == ButtonLayout::Button::minimise ? QLatin1Char('n')
                                                     : QLatin1Char('x');
    return out;
}

}  // namespace

class TestPlatformDesktop : public QObject {
    Q_OBJECT

private slots:
    // The desktop's setting as it is written; "-" for a text that leaves the default.
    void buttonLayout_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::newRow("the desktop's default") << "appmenu:close"
                                               << ""
                                               << "c";
        QTest::newRow("all at the right") << ":minimize,maximize,close"
                                          << ""
                                          << "nxc";
        QTest::newRow("all at the left, close first") << "close,minimize,maximize:"
                                                      << "cnx"
                                                      << "";
        QTest::newRow("split, with spacers and menus") << "close,spacer:menu,minimize,maximize"
                                                       << "c"
                                                       << "nx";
        QTest::newRow("no colon: at the left") << "maximize,close"
                                               << "xc"
                                               << "";
        QTest::newRow("spaces and empty names") << " minimize , ,close : maximize "
                                                << "nc"
                                                << "x";
        QTest::newRow("a repeated button keeps its first place") << "close:minimize,close,close"
                                                                 << "c"
                                                                 << "n";
        QTest::newRow("unknown names skipped") << "icon:shade,close,help"
                                               << ""
                                               << "c";
        QTest::newRow("past a second colon nothing") << ":close:minimize"
                                                     << ""
                                                     << "c";
        QTest::newRow("names are exact") << ":Close,minimise"
                                         << "-"
                                         << "-";
        QTest::newRow("empty") << ""
                               << "-"
                               << "-";
        QTest::newRow("only a colon") << ":"
                                      << "-"
                                      << "-";
        QTest::newRow("no window button") << "appmenu:spacer"
                                          << "-"
                                          << "-";
    }
    void buttonLayout() {
        QFETCH(QString, text);
        QFETCH(QString, left);
        QFETCH(QString, right);
        const std::optional<ButtonLayout> layout = parseButtonLayout(text);
        if (left == QLatin1String("-")) {
            QVERIFY(!layout);
            return;
        }
        QVERIFY(layout);
        QCOMPARE(letters(layout->left), left);
        QCOMPARE(letters(layout->right), right);
    }

    // Each table's own places, used where the desktop says nothing.
    void defaultButtonLayouts_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::newRow("macos") << "macos"
                               << "cnx"
                               << "";
        QTest::newRow("linux") << "linux"
                               << ""
                               << "nxc";
    }
    void defaultButtonLayouts() {
        QFETCH(QString, table);
        QFETCH(QString, left);
        QFETCH(QString, right);
        const auto layout = parseButtonLayout(tableNamed(table).windowButtonLayout);
        QVERIFY(layout);
        QCOMPARE(letters(layout->left), left);
        QCOMPARE(letters(layout->right), right);
    }

    void bundleExecutable_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");  // relative to the bundle; empty: none
        QTest::newRow("named") << QByteArray(
                                      "<key>CFBundleName</key><string>K</string>"
                                      "<key>CFBundleExecutable</key><string>Korvane</string>")
                               << "Contents/MacOS/Korvane";
        QTest::newRow("nested dict value is not taken")
            << QByteArray(
                   "<key>Other</key><dict><key>CFBundleExecutable</key><string>x</string></dict>")
            << "";
        QTest::newRow("missing") << QByteArray("<key>CFBundleName</key><string>K</string>") << "";
        QTest::newRow("a path out of the bundle")
            << QByteArray("<key>CFBundleExecutable</key><string>../../evil</string>") << "";
        QTest::newRow("the folder itself")
            << QByteArray("<key>CFBundleExecutable</key><string>..</string>") << "";
        QTest::newRow("not text") << QByteArray("<key>CFBundleExecutable</key><true/>") << "";
    }
    void bundleExecutable() {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        TempHome home;
        const QString bundle = home.folder("out/Korvane.app");
        home.file("out/Korvane.app/Contents/Info.plist", plist(body));
        QCOMPARE(kvn::bundleExecutable(bundle),
                 expected.isEmpty() ? QString() : bundle + "/" + expected);
    }

    // Opening a path: the system's opener takes everything; without one a finished app is
    // started from its own executable in the folder that holds it, a bundle without a usable
    // one starts nothing, and anything else goes to the default handler.
    void openStep_data() {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("path");  // under the home
        QTest::addColumn<QString>("kind");  // start, nothing, handler
        // For start: the program, then the arguments, then the working folder (HOME: the
        // home); empty for the others.
        QTest::addColumn<QStringList>("command");
        QTest::newRow("linux: a finished app")
            << "linux"
            << "out/Korvane.app"
            << "start" << QStringList{"HOME/out/Korvane.app/Contents/MacOS/Korvane", "HOME/out"};
        QTest::newRow("linux: a finished app with a trailing slash")
            << "linux"
            << "out/Korvane.app//"
            << "start" << QStringList{"HOME/out/Korvane.app/Contents/MacOS/Korvane", "HOME/out"};
        QTest::newRow("linux: a bundle that names no executable") << "linux"
                                                                  << "out/Broken.app"
                                                                  << "nothing" << QStringList{};
        QTest::newRow("linux: a file named like a bundle") << "linux"
                                                           << "out/File.app"
                                                           << "handler" << QStringList{};
        QTest::newRow("linux: a bundle that is not there") << "linux"
                                                           << "out/Gone.app"
                                                           << "handler" << QStringList{};
        QTest::newRow("linux: a folder") << "linux"
                                         << "out"
                                         << "handler" << QStringList{};
        QTest::newRow("macos: the opener takes a finished app")
            << "macos"
            << "out/Korvane.app"
            << "start" << QStringList{"/usr/bin/open", "HOME/out/Korvane.app", ""};
        QTest::newRow("macos: the opener takes a file")
            << "macos"
            << "out/File.app"
            << "start" << QStringList{"/usr/bin/open", "HOME/out/File.app", ""};
    }
    void openStep() {
        QFETCH(QString, platform);
        QFETCH(QString, path);
        QFETCH(QString, kind);
        QFETCH(QStringList, command);
        ScopedPlatform table(tableNamed(platform));
        TempHome home;
        home.file("out/Korvane.app/Contents/Info.plist",
                  plist("<key>CFBundleExecutable</key><string>Korvane</string>"));
        home.file("out/Broken.app/Contents/Info.plist", plist(""));
        home.file("out/File.app", "not a bundle");
        const opening::OpenStep step = opening::forOpen(home.path() + "/" + path);
        const QMap<opening::OpenStep::Kind, QString> kinds{
            {opening::OpenStep::Kind::start, "start"},
            {opening::OpenStep::Kind::nothing, "nothing"},
            {opening::OpenStep::Kind::defaultHandler, "handler"}};
        QCOMPARE(kinds.value(step.kind), kind);
        const QStringList got = step.kind == opening::OpenStep::Kind::start
                                    ? QStringList{step.command.program} + step.command.args +
                                          QStringList{step.command.workingDir}
                                    : QStringList{};
        QCOMPARE(got, command.replaceInStrings("HOME", home.path()));
    }

    // Revealing: through the system's opener with its reveal option, or (without one) the
    // file manager is asked for the item made absolute; when none answers, the folder that
    // holds the item is opened.
    void reveal_data() {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("path");         // ~: the home; relative: to the home
        QTest::addColumn<QStringList>("command");  // the opener's, empty: none
        QTest::addColumn<QString>("item");         // asked of the file manager
        QTest::addColumn<QString>("fallback");     // opened when it does not answer
        QTest::newRow("macos: the opener reveals")
            << "macos"
            << "~/Korvane/setup-build.log"
            << QStringList{"/usr/bin/open", "-R", "~/Korvane/setup-build.log"}
            << "~/Korvane/setup-build.log"
            << "~/Korvane";
        QTest::newRow("linux: a log file not there yet")
            << "linux"
            << "~/Korvane/setup-build.log" << QStringList{} << "~/Korvane/setup-build.log"
            << "~/Korvane";
        QTest::newRow("linux: a build folder") << "linux"
                                               << "~/out" << QStringList{} << "~/out"
                                               << "~";
        QTest::newRow("linux: relative to the working folder")
            << "linux"
            << "out/Korvane.app" << QStringList{} << "~/out/Korvane.app"
            << "~/out";
    }
    void reveal() {
        QFETCH(QString, platform);
        QFETCH(QString, path);
        QFETCH(QStringList, command);
        QFETCH(QString, item);
        QFETCH(QString, fallback);
        ScopedPlatform table(tableNamed(platform));
        TempHome home;
        ScopedCurrent cwd(home.path());
        const auto filled = [&](QString s) { return s.replace("~", home.path()); };
        const QString at = filled(path);
        const std::optional<DetachedCommand> opener = opening::revealCommand(at);
        QCOMPARE(opener ? QStringList{opener->program} + opener->args : QStringList{},
                 command.replaceInStrings("~", home.path()));
        QCOMPARE(opening::revealItem(at), filled(item));
        QCOMPARE(opening::revealFallbackFolder(at), filled(fallback));
    }

    // $TERMINAL names one program, looked up on PATH or given as an executable file; anything
    // else is skipped (never run through a shell) and the candidates are tried in order.
    void terminalChoice_data() {
        QTest::addColumn<QString>("terminalEnv");  // "<unset>": not set; BIN: the bin folder
        QTest::addColumn<QStringList>("candidates");
        QTest::addColumn<QString>("expected");  // BIN: the bin folder; empty: none
        const QStringList usual{"x-terminal-emulator", "gnome-terminal", "konsole", "xterm"};
        QTest::newRow("first candidate found") << "<unset>" << usual << "BIN/konsole";
        QTest::newRow("the user's own by name") << "mine" << usual << "BIN/mine";
        QTest::newRow("the user's own by path") << "BIN/mine" << usual << "BIN/mine";
        QTest::newRow("not a program") << "mine; rm -rf ~" << usual << "BIN/konsole";
        QTest::newRow("a path not executable") << "BIN/plain" << usual << "BIN/konsole";
        QTest::newRow("a path to a folder") << "BIN" << usual << "BIN/konsole";
        QTest::newRow("none at all") << "nothing-here" << QStringList{"gnome-terminal"} << "";
    }
    void terminalChoice() {
        QFETCH(QString, terminalEnv);
        QFETCH(QStringList, candidates);
        QFETCH(QString, expected);
        TempHome home;
        const QString bin = home.folder("bin");
        for (const char* name : {"xterm", "konsole", "mine"})
            writeScript(bin + "/" + name, "#!/bin/sh\n");
        home.file("bin/plain", "not a program");
        ScopedEnv path("PATH", QFile::encodeName(bin));
        ScopedEnv term(
            "TERMINAL",
            terminalEnv == "<unset>"
                ? std::nullopt
                : std::optional(QFile::encodeName(QString(terminalEnv).replace("BIN", bin))));
        QCOMPARE(terminal::find(candidates), QString(expected).replace("BIN", bin));
    }

    // What opens a script: the platform's terminal app, or the first terminal program found
    // with its own run option and the hold; nothing when there is no terminal at all.
    void terminalCommand_data() {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QStringList>("onPath");
        QTest::addColumn<QStringList>("expected");  // program, then arguments; empty: none
        QTest::newRow("macos: the Terminal app")
            << "macos" << QStringList{"xterm"}
            << QStringList{"/usr/bin/open", "-a", "/System/Applications/Utilities/Terminal.app",
                           "SCRIPT"};
        QTest::newRow("linux: gnome-terminal takes --")
            << "linux" << QStringList{"gnome-terminal", "xterm"}
            << (QStringList{"BIN/gnome-terminal", "--"} + kHoldArgs + QStringList{"SCRIPT"});
        QTest::newRow("linux: candidates in order")
            << "linux" << QStringList{"xterm", "konsole"}
            << (QStringList{"BIN/konsole", "-e"} + kHoldArgs + QStringList{"SCRIPT"});
        QTest::newRow("linux: no terminal") << "linux" << QStringList{} << QStringList{};
    }
    void terminalCommand() {
        QFETCH(QString, platform);
        QFETCH(QStringList, onPath);
        QFETCH(QStringList, expected);
        ScopedPlatform table(tableNamed(platform));
        TempHome home;
        const QString bin = home.folder("bin");
        for (const QString& name : onPath) writeScript(bin + "/" + name, "#!/bin/sh\n");
        ScopedEnv path("PATH", QFile::encodeName(bin));
        ScopedEnv term("TERMINAL", std::nullopt);
        const QString script = home.path() + "/install-0A1B2C3D.command";
        const std::optional<DetachedCommand> command = terminal::commandFor(script);
        QCOMPARE(command ? QStringList{command->program} + command->args : QStringList{},
                 filled(expected, bin, script));
        if (command) QCOMPARE(command->workingDir, QString());
    }

    // Each terminal the app knows, with the option that runs a command and its arguments,
    // then the hold: the script runs, and "Press Enter to close." follows its last line.
    void terminalArgumentsHoldTheWindow_data() {
        QTest::addColumn<QString>("terminal");
        QTest::addColumn<QString>("option");
        QTest::newRow("x-terminal-emulator") << "x-terminal-emulator"
                                             << "-e";
        QTest::newRow("gnome-terminal") << "gnome-terminal"
                                        << "--";
        QTest::newRow("konsole") << "konsole"
                                 << "-e";
        QTest::newRow("xfce4-terminal") << "xfce4-terminal"
                                        << "-x";
        QTest::newRow("xterm") << "xterm"
                               << "-e";
        QTest::newRow("the user's own ($TERMINAL)") << "mine"
                                                    << "-e";
    }
    void terminalArgumentsHoldTheWindow() {
        QFETCH(QString, terminal);
        QFETCH(QString, option);
        ScopedPlatform platform(linuxPlatformTable());
        QTemporaryDir dir;
        const QString script = dir.path() + "/install-ABCDEF12.command";
        QVERIFY(writeInstallScript(script, installScriptText("echo 'it ran'")));
        const QStringList args = terminal::arguments("/usr/bin/" + terminal, script);
        QCOMPARE(args, (QStringList{option} + kHoldArgs + QStringList{script}));

        // What the terminal runs: the script's own lines, then the hold, outside its text.
        QProcess run;
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(args[1], args.mid(2));
        QVERIFY(run.waitForStarted());
        // The script has ended and the prompt is out: only the hold keeps it running now.
        QByteArray output;
        QVERIFY(QTest::qWaitFor(
            [&] {
                output += run.readAll();
                return output.endsWith("Press Enter to close. ") ||
                       run.state() != QProcess::Running;
            },
            30000));
        QCOMPARE(run.state(), QProcess::Running);  // waiting for Enter
        run.write("\n");
        QVERIFY(run.waitForFinished(30000));
        output += run.readAll();
        QCOMPARE(
            QString::fromUtf8(output),
            QString(
                "Korvane Setup will run:\n  echo 'it ran'\n\nit ran\n\n"
                "Done. Return to Korvane Setup and press Check again.\n\nPress Enter to close. "));
        QVERIFY(!QFileInfo::exists(script));  // the script still removes itself
    }

    // The one detached start: the arguments reach the program as they are (no shell), in
    // the working folder asked for, or ours.
    void detachedStart_data() {
        QTest::addColumn<QString>("workingDir");  // HOME: the private home; empty: ours
        QTest::newRow("in a folder") << "HOME/elsewhere";
        QTest::newRow("in ours") << "";
    }
    void detachedStart() {
        QFETCH(QString, workingDir);
        TempHome home;
        const QString folder = QString(workingDir).replace("HOME", home.path());
        if (!folder.isEmpty()) QDir().mkpath(folder);
        QTemporaryDir ours;
        ScopedCurrent cwd(ours.path());
        const QString out = home.path() + "/out";
        const QString tool =
            writeScript(home.path() + "/tool",
                        "#!/bin/sh\n{ pwd -P; printf '%s\\n' \"$@\"; } > \"$0.tmp\"\n"
                        "mv \"$0.tmp\" '" +
                            QFile::encodeName(out) + "'\n");
        QVERIFY(kvn::startDetached({tool, {"a b", "$HOME; x"}, folder}));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(out), 30000);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines, (QStringList{QDir(folder.isEmpty() ? ours.path() : folder).canonicalPath(),
                                     "a b", "$HOME; x"}));
        QVERIFY(!kvn::startDetached({home.path() + "/missing", {}, {}}));
    }

    // What this process was handed or set for itself (SIGXFSZ ignored at start, a launcher's
    // ignored or blocked signals) is not what a program started detached inherits: it starts
    // with every signal at its default and none blocked, as from a fresh shell.
    void detachedStartHandsDownNoSignalState_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("blocked");  // else ignored
        QTest::newRow("SIGXFSZ ignored, as our start-up leaves it") << int(SIGXFSZ) << false;
        QTest::newRow("SIGINT ignored by a launcher") << int(SIGINT) << false;
        QTest::newRow("SIGTERM blocked") << int(SIGTERM) << true;
    }
    void detachedStartHandsDownNoSignalState() {
        QFETCH(int, signal);
        QFETCH(bool, blocked);
        TempHome home;
        const QString out = home.path() + "/state";
        struct sigaction before = {};
        sigset_t maskBefore;
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        if (blocked) {
            ::pthread_sigmask(SIG_BLOCK, &one, &maskBefore);
        } else {
            struct sigaction ignore = {};
            ignore.sa_handler = SIG_IGN;
            ::sigaction(signal, &ignore, &before);
        }
        const bool started = kvn::startDetached({fixture("signal_state.sh"), {out}, {}});
        if (blocked)
            ::pthread_sigmask(SIG_SETMASK, &maskBefore, nullptr);
        else
            ::sigaction(signal, &before, nullptr);
        QVERIFY(started);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(out), 30000);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLatin1(f.readAll()).split('\n', Qt::SkipEmptyParts),
                 (QStringList{"SigBlk:\t0000000000000000", "SigIgn:\t0000000000000000"}));
    }

    // What counts as in the Trash: the home Trash's files/, a volume's .Trash/<uid>/files or
    // .Trash-<uid>/files on Linux; the home .Trash or a volume's .Trashes/<uid> on macOS.
    void liesInTrash_data() {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("item");  // relative to the home; VOL: the volume's top
        QTest::addColumn<bool>("inTrash");
        QTest::newRow("linux: home Trash") << "linux"
                                           << "data/Trash/files/Korvane.app" << true;
        QTest::newRow("linux: home Trash info") << "linux"
                                                << "data/Trash/info/Korvane.app" << false;
        QTest::newRow("linux: volume .Trash/uid") << "linux"
                                                  << "VOL/.Trash/1234/files/Korvane.app" << true;
        QTest::newRow("linux: volume .Trash-uid") << "linux"
                                                  << "VOL/.Trash-1234/files/Korvane.app" << true;
        QTest::newRow("linux: another user's") << "linux"
                                               << "VOL/.Trash-4321/files/Korvane.app" << false;
        QTest::newRow("linux: outside files/") << "linux"
                                               << "VOL/.Trash/1234/Korvane.app" << false;
        QTest::newRow("linux: any files/") << "linux"
                                           << "VOL/files/Korvane.app" << false;
        QTest::newRow("linux: the macOS Trash") << "linux"
                                                << ".Trash/Korvane.app" << false;
        QTest::newRow("macos: home .Trash") << "macos"
                                            << ".Trash/Korvane.app" << true;
        QTest::newRow("macos: volume .Trashes") << "macos"
                                                << "VOL/.Trashes/1234/Korvane.app" << true;
        QTest::newRow("macos: the desktop standard's") << "macos"
                                                       << "data/Trash/files/Korvane.app" << false;
        QTest::newRow("macos: elsewhere") << "macos"
                                          << "Applications/Korvane.app" << false;
    }
    void liesInTrash() {
        QFETCH(QString, platform);
        QFETCH(QString, item);
        QFETCH(bool, inTrash);
        ScopedPlatform table(tableNamed(platform));
        TempHome home;
        ScopedEnv xdg("XDG_DATA_HOME", QFile::encodeName(home.path() + "/data"));
        const QString volume = home.folder("volume");
        const QString path = home.folder(QString(item).replace("VOL", "volume"));
        QCOMPARE(trash::liesInTrash(path, volume, 1234), inTrash);
    }

    // The Trash folder may not exist yet (a fresh account without a data folder): it is made,
    // private, and the item lands in it, never in the working folder.
    void trashMadeWhenMissing_data() {
        QTest::addColumn<QString>("dataHome");  // XDG_DATA_HOME, relative to home; empty: unset
        QTest::addColumn<bool>("trashThere");
        QTest::newRow("no data folder") << "" << false;
        QTest::newRow("data folder elsewhere, missing") << "own/data" << false;
        QTest::newRow("Trash already there") << "" << true;
    }
    void trashMadeWhenMissing() {
        QFETCH(QString, dataHome);
        QFETCH(bool, trashThere);
        TempHome home;
        ScopedPlatform platform(linuxPlatformTable());
        ScopedEnv xdg("XDG_DATA_HOME",
                      dataHome.isEmpty()
                          ? std::nullopt
                          : std::optional(QFile::encodeName(home.path() + "/" + dataHome)));
        QTemporaryDir working;
        ScopedCurrent cwd(working.path());
        const QString trash =
            home.path() + "/" + (dataHome.isEmpty() ? ".local/share" : dataHome) + "/Trash";
        if (trashThere) QVERIFY(QDir().mkpath(trash + "/files") && QDir().mkpath(trash + "/info"));
        const QString item = home.folder("Applications/Korvane.app");
        home.file("Applications/Korvane.app/Contents/Info.plist", "old");

        QString error;
        QVERIFY2(trash::moveToTrash(item, &error), qPrintable(error));
        QVERIFY(!QFileInfo::exists(item));
        QVERIFY(QFileInfo(trash + "/files/Korvane.app/Contents/Info.plist").isFile());
        QVERIFY(QFileInfo(trash + "/info/Korvane.app.trashinfo").isFile());
        QCOMPARE(entries(working.path()), QStringList());
        if (!trashThere)
            for (const QString& folder : {trash, trash + "/files", trash + "/info"})
                QCOMPARE(modeOf(folder), 0700);
    }

    // A Trash that cannot be made: the alert's text, and the item stays where it was.
    void trashThatCannotBeMade() {
        TempHome home;
        ScopedPlatform platform(linuxPlatformTable());
        ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
        QTemporaryDir working;
        ScopedCurrent cwd(working.path());
        home.file(".local/share", "a file where the data folder should be");
        const QString item = home.folder("Applications/Korvane.app");

        QString error;
        QVERIFY(!trash::moveToTrash(item, &error));
        QVERIFY2(error.startsWith("The item “Korvane.app” couldn’t be moved to the Trash."),
                 qPrintable(error));
        QVERIFY(QFileInfo(item).isDir());
        QCOMPARE(entries(working.path()), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestPlatformDesktop)
#include "test_platform_desktop.moc"
