/*
 * Checks where Paths puts the program's files and how it picks the kit and the Python interpreter.
 * Most tests first shape the process state, through HOME and other environment variables, a
 * resource folder override or a platform table, and then compare what Paths returns. That state is
 * process-wide, so it is held in scoped objects, except the resource override, which is cleared by
 * hand. The tests on odd variables work in two stages: they read the locations while the bad value
 * is in place, then call repairLocationVariables() and look at the environment itself.
 */
#include "core/model/paths.h"
#include "support/test_support.h"

#include <QDir>
#include <QtTest>

#include <pwd.h>
#include <unistd.h>

#include <memory>
#include <vector>

using namespace kvn;
using namespace kvn::test;

class TestPaths : public QObject {
    Q_OBJECT
private slots:
    void fixedLocationsFollowHome() {
        TempHome home;
        QCOMPARE(Paths::home(), home.path());
        QCOMPARE(Paths::support(), home.path() + "/Korvane");
        QCOMPARE(Paths::kitCopy(), home.path() + "/Korvane/kit");
        QCOMPARE(Paths::defaultOut(), home.path() + "/Korvane/build");
        QCOMPARE(Paths::buildLog(), home.path() + "/Korvane/setup-build.log");
        // Computed afresh: a new home is seen at the next access.
        TempHome other;
        QCOMPARE(Paths::defaultOut(), other.path() + "/Korvane/build");
    }

    // HOME as a parent may leave it: every location stays absolute with single separators.
    // "@user" is the user database's home folder.
    void unusualHome_data() {
        QTest::addColumn<std::optional<QByteArray>>("value");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("repaired");  // HOME itself is replaced at start-up
        using V = std::optional<QByteArray>;
        // V() holds no value and stands for an unset variable, while V("") in the next row is set
        // but empty. Both must lead to the user database.
        QTest::newRow("unset") << V() << "@user" << true;
        QTest::newRow("empty") << V("") << "@user" << true;
        QTest::newRow("relative") << V("some/where") << "@user" << true;
        QTest::newRow("dot") << V(".") << "@user" << true;
        QTest::newRow("tilde") << V("~") << "@user" << true;
        QTest::newRow("root") << V("/") << "/" << false;
        // Cleaning a path and repairing the variable are separate: home() returns "/" here, yet
        // HOME keeps "//" because it is already absolute.
        QTest::newRow("double root") << V("//") << "/" << false;
        QTest::newRow("trailing slash") << V("/tmp/h/") << "/tmp/h" << false;
        QTest::newRow("doubled separators") << V("//tmp//h") << "/tmp/h" << false;
        // Traced: "." drops out and "x/.." cancels, which leaves /tmp/h.
        QTest::newRow("dot segments") << V("/tmp/./h/x/..") << "/tmp/h" << false;
    }
    void unusualHome() {
        QFETCH(std::optional<QByteArray>, value);
        QFETCH(QString, expected);
        QFETCH(bool, repaired);
        // getpwuid() may return null and its result lives in static storage, so it is checked at
        // once and the folder is copied into a QString before other code runs.
        const passwd* pw = ::getpwuid(::getuid());
        QVERIFY(pw && pw->pw_dir);
        if (expected == "@user") expected = QDir::cleanPath(QFile::decodeName(pw->pw_dir));
        ScopedEnv home("HOME", value);
        QCOMPARE(Paths::home(), expected);
        // For the root the base is empty, so the expected path is "/Korvane" and not "//Korvane".
        const QString base = expected == "/" ? QString() : expected;
        QCOMPARE(Paths::support(), base + "/Korvane");
        const QStringList all{Paths::support(), Paths::kitCopy(), Paths::defaultOut(),
                              Paths::buildLog(), Paths::homeApplications()};
        for (const QString& p : all) {
            QVERIFY2(p.startsWith('/') && !p.contains("//") && !p.endsWith('/'), qPrintable(p));
            QVERIFY2(!p.contains("/./") && !p.contains("/../"), qPrintable(p));
        }
        QCOMPARE(Paths::homeApplications(), base + "/Applications");
        // Must come after the location checks: they show that Paths copes with the raw value by
        // itself, before HOME is rewritten.
        Paths::repairLocationVariables();
        // A usable HOME stays byte for byte as it was. "/tmp/h/" keeps its trailing slash although
        // home() reports "/tmp/h".
        QCOMPARE(qgetenv("HOME"), repaired ? QFile::encodeName(expected) : value.value_or(""));
    }

    // The base folders: a relative value is ignored (the settings fall back to home/.config,
    // Qt's locations to theirs) and removed at start-up; an absolute one is used.
    void relativeBaseFoldersAreIgnored_data() {
        QTest::addColumn<std::optional<QByteArray>>("value");
        QTest::addColumn<QString>("configHome");  // "@home/" = under the home folder
        using V = std::optional<QByteArray>;
        QTest::newRow("unset") << V() << "@home/.config";
        QTest::newRow("empty") << V("") << "@home/.config";
        QTest::newRow("relative") << V("rel") << "@home/.config";
        QTest::newRow("dot") << V("./conf") << "@home/.config";
        QTest::newRow("tilde") << V("~/.config") << "@home/.config";
        QTest::newRow("absolute") << V("/tmp/conf/") << "/tmp/conf";
    }
    void relativeBaseFoldersAreIgnored() {
        QFETCH(std::optional<QByteArray>, value);
        QFETCH(QString, configHome);
        TempHome home;
        configHome.replace("@home", home.path());
        const char* names[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                               "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"};
        // The vector keeps the scoped variables alive until the function ends. A ScopedEnv
        // declared inside the loop body would be destroyed at the end of its own pass.
        std::vector<std::unique_ptr<ScopedEnv>> envs;
        for (const char* name : names) envs.push_back(std::make_unique<ScopedEnv>(name, value));
        QCOMPARE(Paths::configHome(), configHome);
        QCOMPARE(Paths::userDefaultsFile(), configHome + "/Korvane/Korvane Setup.conf");
        Paths::repairLocationVariables();
        // True just for the "absolute" row; unset, empty and relative values must all end up
        // unset.
        const bool kept = value && value->startsWith('/');
        for (const char* name : names) {
            // Asks whether the variable is set, because comparing values would not tell an empty
            // variable from a removed one.
            QCOMPARE(qEnvironmentVariableIsSet(name), kept);
            // Compared with the raw value: "/tmp/conf/" keeps its slash in the environment, while
            // configHome() returned it without.
            if (kept) QCOMPARE(qgetenv(name), *value);
        }
    }

    void kitResolution_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("set");
        QTest::addColumn<QString>("expected");  // "@res" = resource kit, "@cwd/" prefix = relative
        QTest::newRow("unset") << QByteArray() << false << "@res";
        QTest::newRow("empty") << QByteArray("") << true << "@res";
        QTest::newRow("absolute") << QByteArray("/opt/kits/k1") << true << "/opt/kits/k1";
        // A single space counts as a relative folder name: it is not trimmed and not treated as
        // empty.
        QTest::newRow("blank") << QByteArray(" ") << true << "@cwd/ ";
        QTest::newRow("tilde is not expanded") << QByteArray("~/kit") << true << "@cwd/~/kit";
        QTest::newRow("relative") << QByteArray("kits/a") << true << "@cwd/kits/a";
    }
    void kitResolution() {
        QFETCH(QByteArray, value);
        QFETCH(bool, set);
        QFETCH(QString, expected);
        TempHome home;
        Paths::setResourceDirOverride("/res");
        // The separate flag is needed because a null and an empty QByteArray compare equal;
        // nullopt is what makes the variable unset.
        ScopedEnv env("KVN_SETUP_KIT", set ? std::optional(value) : std::nullopt);
        if (expected == "@res") expected = "/res/kit";
        // Relative kits resolve against the working directory, so with /w as that directory
        // "kits/a" becomes /w/kits/a.
        expected.replace("@cwd", QDir::currentPath());
        QCOMPARE(Paths::kit(), expected);
        QCOMPARE(Paths::helper(), expected + "/tools/kvn_setup_cmd.py");
        QCOMPARE(Paths::launcherAssets(), expected + "/assets/launcher");
        // The kit moves the tool and the assets, never the fixed locations.
        QCOMPARE(Paths::kitCopy(), home.path() + "/Korvane/kit");
        QCOMPARE(Paths::defaultOut(), home.path() + "/Korvane/build");
        QCOMPARE(Paths::buildLog(), home.path() + "/Korvane/setup-build.log");
        // Clears the override, since the next test expects the real folder beside the executable.
        Paths::setResourceDirOverride({});
    }

    void resourceFolderIsBesideTheExecutable() {
        // Tests run from the build tree's bin/, whose resource folder holds the kit copy.
        QCOMPARE(Paths::resourceDir(), QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                                       "/../share/korvane-setup"));
        QVERIFY(QFileInfo::exists(Paths::resourceDir() + "/kit"));
    }

    void interpreterChoice_data() {
        QTest::addColumn<bool>("firstExists");
        QTest::addColumn<bool>("secondExists");
        QTest::addColumn<bool>("clt");
        QTest::addColumn<QString>("expected");  // "first", "second", "system" or ""
        QTest::newRow("both, no tools") << true << true << false << "first";
        QTest::newRow("both, tools") << true << true << true << "first";
        QTest::newRow("second only") << false << true << false << "second";
        QTest::newRow("none, tools") << false << false << true << "system";
        QTest::newRow("none, no tools") << false << false << false << "";
    }
    void interpreterChoice() {
        QFETCH(bool, firstExists);
        QFETCH(bool, secondExists);
        QFETCH(bool, clt);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        // Works on a copy of the Linux table, so the result is the same on either platform and
        // does not depend on which interpreters the machine has.
        PlatformTable t = linuxPlatformTable();
        const QString first = dir.path() + "/a/python3", second = dir.path() + "/b/python3";
        if (firstExists) writeScript(first, "#!/bin/sh\n");
        if (secondExists) writeScript(second, "#!/bin/sh\n");
        t.pythonCandidates = {first, second};
        t.systemPython = dir.path() + "/missing/python3";  // returned untested
        ScopedPlatform p(t);
        // The flag matters only when both candidates are missing: an existing candidate wins by
        // list order, with or without the tools.
        const auto chosen = Paths::helperPython(clt);
        const QString want = expected == "first"    ? first
                             : expected == "second" ? second
                             : expected == "system" ? t.systemPython
                                                    : QString();
        QCOMPARE(chosen.value_or(QString()), want);
        // Needed beside the comparison above, which would also accept an optional holding an empty
        // string where no value is expected.
        QCOMPARE(chosen.has_value(), !expected.isEmpty());
    }

    void executableTestNeedsARegularExecutableFile() {
        QTemporaryDir dir;
        const QString plain = dir.path() + "/plain";
        QFile f(plain);
        // Opening for writing creates the file without execute permission, which is the one thing
        // that sets it apart from the script below.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(!Paths::isExecutableFile(plain));
        QVERIFY(!Paths::isExecutableFile(dir.path()));  // a folder is searchable, not a file
        QVERIFY(Paths::isExecutableFile(writeScript(dir.path() + "/x", "#!/bin/sh\n")));
        QVERIFY(!Paths::isExecutableFile(dir.path() + "/missing"));
    }

    // Both tables can be read on either system, so a wrong entry for one platform also shows up on
    // the other. Only the name of the active table depends on the build.
    void bothPlatformTables() {
        const PlatformTable& mac = macPlatformTable();
        QCOMPARE(mac.pythonCandidates,
                 QStringList({"/opt/homebrew/bin/python3", "/usr/local/bin/python3"}));
        QCOMPARE(mac.probeProgram, QString("/usr/bin/xcode-select"));
        QCOMPARE(mac.probeArgs, QStringList{"-p"});
        QCOMPARE(mac.fallbackTitle, QString("Xcode Command Line Tools"));
        QCOMPARE(mac.fallbackFix, QString("xcode-select --install"));
        QCOMPARE(mac.toolsInstallerArgs, QStringList{"--install"});
        const PlatformTable& lin = linuxPlatformTable();
        QCOMPARE(lin.pythonCandidates, QStringList({"/usr/local/bin/python3", "/usr/bin/python3"}));
        QCOMPARE(lin.probeProgram, QString("/usr/bin/cc"));
        QCOMPARE(lin.probeArgs, QStringList{"--version"});
        QCOMPARE(lin.fallbackTitle, QString("C and C++ build tools"));
        QCOMPARE(lin.fallbackFix, QString("sudo apt-get install build-essential"));
        // Linux has no installer program to start; its fix exists just as the command text checked
        // above.
        QVERIFY(lin.toolsInstallerProgram.isEmpty());
#ifdef Q_OS_MACOS
        QCOMPARE(platform().name, QString("macos"));
#else
        QCOMPARE(platform().name, QString("linux"));
#endif
    }
};

// The macro creates a QCoreApplication without a GUI, which applicationDirPath() needs in the
// resource folder test.
QTEST_GUILESS_MAIN(TestPaths)
#include "test_paths.moc"
