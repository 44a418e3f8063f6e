/*
 * Checks the argument list that helperArgs builds from the model's inputs and the environment,
 * first by comparing it directly, then by running a build whose tool dumps its arguments and
 * environment to a JSON file. The dump is compared with the same helperArgs result and with this
 * process's own environment. Environment variables and the resource directory are process-wide, so
 * they are set before the model or the build reads them. The locale test repeats the dump test
 * inside further variable settings.
 */
#include "core/model/model.h"
#include "core/model/paths.h"
#include "support/test_support.h"
#include "test_build_rig.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <memory>
#include <vector>

using namespace kvn;
using namespace kvn::test;

class TestBuildArgs : public QObject {
    Q_OBJECT
private slots:
    void commandLine_data() {
        QTest::addColumn<QStringList>("optional");  // titleKeys, fonts, renderRes
        QTest::addColumn<QByteArray>("dryRun");     // "<unset>" for no variable
        QTest::addColumn<QStringList>("tail");      // what follows "--kit" and the kit copy
        // Three entries, as commandLine() reads indexes 0 to 2 without checking the length. An
        // empty string is an input not given, which must yield neither flag nor value.
        const QStringList none{"", "", ""};
        const QStringList all{"/k/title.keys", "/f/fonts dir", "2560x1440"};
        // The lists are compared element by element, so this order of the pairs is part of the
        // expectation, whatever order the setters run in.
        const QStringList allPairs{"--title-keys", "/k/title.keys", "--fonts",
                                   "/f/fonts dir", "--render-res",  "2560x1440"};
        QTest::newRow("nothing optional") << none << QByteArray("<unset>") << QStringList{};
        // The dry-run flag stands alone, without a value, and comes after the optional pairs.
        QTest::newRow("everything, dry run")
            << all << QByteArray("1") << (allPairs + QStringList{"--dry-run"});
        // Only the exact value "1" asks for a dry run: "true", "01", " 1" and an empty value all
        // expect no flag.
        QTest::newRow("dry run true") << none << QByteArray("true") << QStringList{};
        QTest::newRow("dry run 01") << none << QByteArray("01") << QStringList{};
        QTest::newRow("dry run blank 1") << none << QByteArray(" 1") << QStringList{};
        QTest::newRow("dry run empty") << none << QByteArray("") << QStringList{};
        QTest::newRow("fonts only")
            << QStringList{"", "/f", ""} << QByteArray("<unset>") << QStringList{"--fonts", "/f"};
        // A single space is not empty, so it is passed on untrimmed. The empty fonts entry between
        // the two drops out without leaving a gap.
        QTest::newRow("blank values are passed")
            << QStringList{" ", "", " "} << QByteArray("<unset>")
            << QStringList{"--title-keys", " ", "--render-res", " "};
    }
    void commandLine() {
        QFETCH(QStringList, optional);
        QFETCH(QByteArray, dryRun);
        QFETCH(QStringList, tail);
        TempHome home;
        // With KVN_SETUP_KIT unset below, the tool is looked up under this directory: "/res" gives
        // "/res/kit/tools/kvn_setup_cmd.py".
        Paths::setResourceDirOverride("/res");
        ScopedEnv kit("KVN_SETUP_KIT", std::nullopt);
        // The marker text keeps an absent variable apart from one that is present but empty, which
        // has a row of its own.
        ScopedEnv dry("KVN_SETUP_DRY_RUN",
                      dryRun == "<unset>" ? std::nullopt : std::optional(dryRun));
        Model model;
        // The space must not split the path: it stays one list element, without quotes.
        model.setNsp("/games/ember lattice.nsp");
        model.setKeys("/k/prod.keys");
        model.setOut("/b/out");
        model.setTitleKeys(optional[0]);
        model.setFonts(optional[1]);
        model.setRenderRes(optional[2]);
        // The tool runs from the resource directory, while "--kit" names the copy under the home
        // directory.
        const QStringList expected = QStringList{"/res/kit/tools/kvn_setup_cmd.py",
                                                 "run",
                                                 "--nsp",
                                                 "/games/ember lattice.nsp",
                                                 "--keys",
                                                 "/k/prod.keys",
                                                 "--out",
                                                 "/b/out",
                                                 "--kit",
                                                 home.path() + "/Korvane/kit"} +
                                     tail;
        QCOMPARE(model.helperArgs("run"), expected);
        Paths::setResourceDirOverride({});
    }

    // KVN_SETUP_KIT changes the first element alone; "--kit" still names the copy under home. The
    // required inputs keep their flags even when empty, unlike the optional ones.
    void otherKitMovesOnlyTheTool() {
        TempHome home;
        ScopedEnv kit("KVN_SETUP_KIT", QByteArray("/elsewhere/kit"));
        ScopedEnv dry("KVN_SETUP_DRY_RUN", std::nullopt);
        Model model;
        model.setNsp("");  // an autostart without saved inputs
        model.setKeys("");
        model.setOut("");
        QCOMPARE(model.helperArgs("run"),
                 QStringList({"/elsewhere/kit/tools/kvn_setup_cmd.py", "run", "--nsp", "", "--keys",
                              "", "--out", "", "--kit", home.path() + "/Korvane/kit"}));
    }

    // The tool gets exactly that command line, with our environment plus PYTHONUNBUFFERED=1.
    void theToolSeesTheCommandLineAndEnvironment() {
        // A value other than the expected "1", so that the check below can tell an override from
        // plain inheritance.
        ScopedEnv unbuffered("PYTHONUNBUFFERED", QByteArray("0"));
        // Holds spaces and a second equals sign, which must survive because only the first one
        // separates name from value.
        ScopedEnv other("KVN_TEST_SOMETHING", QByteArray("kept = as it is"));
        ScopedEnv dry("KVN_SETUP_DRY_RUN", QByteArray("1"));
        BuildRig rig("tool_env.py");
        const QString dump = rig.home.path() + "/dump.json";
        // Set before startBuild() so that the child inherits it, and after the rig because the
        // path lies in the rig's home.
        ScopedEnv dumpTo("TOOL_DUMP", QFile::encodeName(dump));
        rig.model->setNsp("/games/with space.nsp");
        rig.model->setRenderRes("1920x1080");
        const QStringList args = rig.model->helperArgs("run");

        rig.model->startBuild();
        QVERIFY(rig.waitForEnd());
        QCOMPARE(rig.model->state(), BuildState::finished());

        QFile f(dump);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QJsonObject reply = QJsonDocument::fromJson(f.readAll()).object();
        // The dumped list begins with the script's path, so the interpreter that runs it is not
        // part of the comparison.
        QCOMPARE(reply["argv"].toVariant().toStringList(), args);
        QCOMPARE(args.first(), rig.kitDir.path() + "/tools/kvn_setup_cmd.py");
        const QJsonObject env = reply["env"].toObject();
        QCOMPARE(env["PYTHONUNBUFFERED"].toString(), QString("1"));
        // Read while the scoped variables above are still in force, so they are among the names
        // the child must have.
        const QStringList ours = QProcessEnvironment::systemEnvironment().keys();
        for (const QString& name : ours) {
            // Differs on purpose: "0" here and "1" in the child, as checked above.
            if (name == "PYTHONUNBUFFERED") continue;
            // Presence is checked first because a missing key would read as an empty string and so
            // match a variable that is set but empty.
            QVERIFY2(env.contains(name), qPrintable(name));
            QCOMPARE(env[name].toString(), qEnvironmentVariable(name.toUtf8().constData()));
        }
        // Nothing else, but for what the interpreter adds itself: under the C locale (no
        // LANG, as over SSH or in a container, or a LANG that is not installed) Python 3.7+
        // coerces it to UTF-8 and exports LC_CTYPE for its own children.
        for (auto it = env.begin(); it != env.end(); ++it) {
            if (ours.contains(it.key()) || it.key() == "PYTHONUNBUFFERED") continue;
            QVERIFY2(it.key() == "LC_CTYPE", qPrintable(it.key()));
            QVERIFY2(QStringList({"C.UTF-8", "C.utf8", "UTF-8"}).contains(it.value().toString()),
                     qPrintable(it.value().toString()));
        }
    }

    // The check above holds whatever the caller's locale: the app passes its environment on
    // unchanged under each of these, and the suite does not depend on the caller's LANG.
    void theEnvironmentCheckHoldsUnderEveryLocale_data() {
        QTest::addColumn<QByteArrayList>("unset");
        QTest::addColumn<QByteArrayList>("set");
        // LC_ALL outranks LC_CTYPE, which outranks LANG. The rows that set LANG therefore clear
        // the two stronger ones, or the caller's values would decide.
        QTest::newRow("no locale at all")
            << QByteArrayList{"LANG", "LC_ALL", "LC_CTYPE"} << QByteArrayList{};
        QTest::newRow("C.UTF-8") << QByteArrayList{"LC_ALL", "LC_CTYPE"}
                                 << QByteArrayList{"LANG=C.UTF-8"};
        QTest::newRow("POSIX") << QByteArrayList{"LC_ALL", "LC_CTYPE"}
                               << QByteArrayList{"LANG=POSIX"};
        QTest::newRow("LC_ALL=C") << QByteArrayList{"LANG", "LC_CTYPE"}
                                  << QByteArrayList{"LC_ALL=C"};
        QTest::newRow("a locale that is not installed")
            << QByteArrayList{"LC_ALL", "LC_CTYPE"} << QByteArrayList{"LANG=xx_XX.UTF-8"};
    }
    void theEnvironmentCheckHoldsUnderEveryLocale() {
        QFETCH(QByteArrayList, unset);
        QFETCH(QByteArrayList, set);
        // Keeps the settings alive until the nested test has returned; a row may need any number
        // of them.
        std::vector<std::unique_ptr<ScopedEnv>> scoped;
        for (const QByteArray& name : unset)
            scoped.push_back(std::make_unique<ScopedEnv>(name.constData(), std::nullopt));
        for (const QByteArray& pair : set) {
            // Splits at the first equals sign: "LANG=C.UTF-8" gives a name of 4 bytes and a value
            // starting at index 5.
            const QByteArray name = pair.left(pair.indexOf('='));
            scoped.push_back(
                std::make_unique<ScopedEnv>(name.constData(), pair.mid(name.size() + 1)));
        }
        // Called as a plain function, so its failures count against the current row. A failed
        // check returns from that function only, which suffices as no step follows.
        theToolSeesTheCommandLineAndEnvironment();
    }
};

QTEST_GUILESS_MAIN(TestBuildArgs)
#include "test_build_args.moc"
