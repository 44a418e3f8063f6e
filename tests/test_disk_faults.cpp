// Disks and files that fail under the assistant: a full disk under the build history and the
// build log, user defaults that cannot be written, and something other than a file where the
// log should be. A full disk is played by the file size limit (RLIMIT_FSIZE), which makes a
// write fail on any file system, as any user, exactly where a full disk would.
#include "core/comforts/build_history.h"
#include "core/model/model.h"
#include "core/prereqs/install_script.h"
#include "gui/pages/build_page.h"
#include "gui/pages/files_page.h"
#include "gui/pages/options_page.h"
#include "gui/widgets/theme.h"
#include "support/test_support.h"
#include "test_build_rig.h"
#include "test_pages_support.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QtTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

using namespace kvn;
using namespace kvn::test;

namespace {

// Files of this process cannot grow beyond `bytes` for the scope: a write past it fails
// with EFBIG (its signal ignored), as it would fail with ENOSPC on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        m_oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        const rlimit limit{bytes, m_old.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        ::signal(SIGXFSZ, m_oldHandler);
    }
    static QString reason() { return QString::fromLocal8Bit(std::strerror(EFBIG)); }

private:
    rlimit m_old{};
    sighandler_t m_oldHandler;
};

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

qsizetype countOf(const QStringList& lines, const QString& line) {
    return std::count(lines.cbegin(), lines.cend(), line);
}

bool isRoot() { return ::geteuid() == 0; }

}  // namespace

class TestDiskFaults : public QObject {
    Q_OBJECT
private slots:
    void init() { setCurrentBuildPID(0); }

    // --- the build history: never replaced by a cut file -------------------------------

    void aHistoryThatCannotBeWrittenKeepsTheOldFile_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("the disk fills up") << "full";
        QTest::newRow("the folder is gone") << "no folder";
    }
    void aHistoryThatCannotBeWrittenKeepsTheOldFile() {
        QFETCH(QString, how);
        TempHome home;
        const QString folder = home.folder("Korvane");
        const QString path = folder + "/setup-build-history.json";
        BuildHistory before;
        before.addRun({{"preflight", 1000}, {"lift", 60000}});
        QVERIFY(before.save(path));
        const QByteArray old = contents(path);

        BuildHistory after = BuildHistory::load(path);
        for (int i = 0; i < 5; ++i) after.addRun({{"preflight", 1000 + i}, {"shaders", 5000}});
        QString error;
        bool saved = false;
        if (how == "full") {
            // Room for the old file's size, not for the longer new one.
            const FileSizeLimit limit(rlim_t(old.size()));
            saved = after.save(path, &error);
        } else {
            saved = after.save(home.path() + "/gone/setup-build-history.json", &error);
        }
        QVERIFY(!saved);
        QVERIFY(!error.isEmpty());
        QCOMPARE(contents(path), old);
        QCOMPARE(BuildHistory::load(path).runs(), before.runs());
        // No temporary file is left behind beside it.
        QCOMPARE(entries(folder), QStringList{"setup-build-history.json"});
    }

    // --- an install script: a terminal runs it at once, so it is whole or not there -------

    void anInstallScriptThatCannotBeWrittenWholeIsNotLeftBehind() {
        TempHome home;
        const QString folder = home.folder("scripts");
        const QString text = installScriptText("brew install python@3.12");
        bool written = true;
        {
            // Room for part of the script only.
            const FileSizeLimit limit(rlim_t(text.size() / 2));
            written = writeInstallScript(folder + "/install-0000AAAA.command", text);
        }
        QVERIFY(!written);
        QCOMPARE(entries(folder), QStringList{});
    }

    // --- the build log: a failed write is told once, and the build goes on ---------------

    void aLogWriteThatFailsIsToldOnceAndTheBuildGoesOn_data() {
        QTest::addColumn<int>("room");  // bytes the log may still grow by
        QTest::newRow("full from the start (the header fails)") << 0;
        QTest::newRow("full during the run (a line is cut)") << 300;
    }
    void aLogWriteThatFailsIsToldOnceAndTheBuildGoesOn() {
        QFETCH(int, room);
        // The tool's interpreter gets the limit too: it must not write its caches.
        const ScopedEnv noCache("PYTHONDONTWRITEBYTECODE", QByteArray("1"));
        const ScopedEnv lines("TOOL_LINES", QByteArray("500"));
        BuildRig rig("tool_lines.py");
        const QByteArray earlier(4096, 'e');
        rig.home.file("Korvane/setup-build.log", earlier);
        {
            const FileSizeLimit limit(rlim_t(earlier.size() + room));
            rig.model->startBuild();
            QVERIFY(rig.waitForEnd(60000));
        }
        QCOMPARE(rig.model->state(), BuildState::finished());
        const QString told = "The log file could not be written: " + FileSizeLimit::reason() + ".";
        QCOMPARE(countOf(rig.model->log(), told), 1);
        // Told after the run's first line, and every line of the tool is still shown.
        QVERIFY(rig.model->log().indexOf(told) > 0);
        QVERIFY(rig.model->log().startsWith("Building in " + rig.model->out()));
        QVERIFY(rig.logContains("line 500 "));
        // The earlier runs are kept; nothing was written past the point of failure.
        const QByteArray file = rig.logFile();
        QVERIFY(file.startsWith(earlier));
        QVERIFY(file.size() <= earlier.size() + room);
    }

    // Without a failure nothing is said.
    void aLogThatCanBeWrittenIsNotMentioned() {
        BuildRig rig("tool_many.py");
        const ScopedEnv lines("TOOL_LINES", QByteArray("10"));
        rig.model->startBuild();
        QVERIFY(rig.waitForEnd(60000));
        QCOMPARE(rig.model->state(), BuildState::finished());
        for (const QString& line : rig.model->log())
            QVERIFY2(!line.startsWith("The log file could not be written"), qPrintable(line));
        QVERIFY(rig.toolBytes().endsWith("line 10\n"));
    }

    // The Build page keeps the word in sight while the log scrolls on, until the next run.
    void theBuildPageKeepsTheWordUntilTheNextRun() {
        BuildRig rig("tool_many.py");
        const ScopedEnv lines("TOOL_LINES", QByteArray("3000"));
        BuildPage page(rig.model.get());
        QVERIFY(page.logFileNotice()->isHidden());
        QVERIFY(QDir().mkpath(rig.logPath()));  // a folder where the file should be

        rig.model->startBuild();
        QVERIFY(rig.waitForEnd(60000));
        const QString told =
            "The log file could not be written: " + rig.logPath() + " is not a regular file.";
        QCOMPARE(rig.model->logFileWarning(), told);
        QVERIFY(!page.logFileNotice()->isHidden());
        QCOMPARE(page.logFileNotice()->text(), told);
        QCOMPARE(page.logFileNotice()->palette().color(QPalette::WindowText), Theme::orange());

        QVERIFY(QDir(rig.logPath()).removeRecursively());
        rig.model->startBuild();
        QVERIFY(page.logFileNotice()->isHidden());
        QVERIFY(rig.waitForEnd(60000));
        QVERIFY(rig.model->logFileWarning().isEmpty());
        QVERIFY(page.logFileNotice()->isHidden());
    }

    // --- the log path holds something else: the open never waits --------------------------

    void aLogPathThatIsNotAFileNeverBlocks_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("a FIFO nobody reads") << "fifo";
        QTest::newRow("a FIFO with a reader") << "fifo read";
        QTest::newRow("a folder") << "folder";
    }
    void aLogPathThatIsNotAFileNeverBlocks() {
        QFETCH(QString, what);
        BuildRig rig("tool_many.py");
        const ScopedEnv lines("TOOL_LINES", QByteArray("3"));
        const QString log = rig.logPath();
        QDir().mkpath(QFileInfo(log).path());
        int reader = -1;
        if (what.startsWith("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(log).constData(), 0600), 0);
            if (what == "fifo read")
                reader = ::open(QFile::encodeName(log).constData(), O_RDONLY | O_NONBLOCK);
        } else {
            QVERIFY(QDir().mkpath(log));
        }

        // Should the start wait in open() for a reader, one comes after 10 s and says so (and
        // stays, so that a write into the FIFO cannot end this test with SIGPIPE).
        std::atomic<bool> started{false};
        std::atomic<int> rescuer{-1};
        std::thread watchdog([&] {
            for (int i = 0; i < 1000 && !started; ++i) QThread::msleep(10);
            if (started || what != "fifo") return;
            rescuer = ::open(QFile::encodeName(log).constData(), O_RDONLY | O_NONBLOCK);
        });
        rig.model->startBuild();
        started = true;
        watchdog.join();
        const auto closeRescuer = qScopeGuard([&] {
            if (rescuer >= 0) ::close(rescuer);
        });
        QCOMPARE(rescuer.load(), -1);

        QVERIFY(rig.waitForEnd(60000));
        QCOMPARE(rig.model->state(), BuildState::finished());
        const QString told =
            "The log file could not be written: " + log + " is not a regular file.";
        QCOMPARE(countOf(rig.model->log(), told), 1);
        QVERIFY(rig.logContains("line 3"));
        if (reader >= 0) {
            char byte;
            QCOMPARE(::read(reader, &byte, 1), ssize_t(0));  // nothing came through it
            ::close(reader);
        }
    }

    // --- the user defaults: a choice that could not be saved is never taken for saved -----

    void aChoiceThatCannotBeSavedIsSaidSo_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("the settings folder is a file") << "folder is a file";
        QTest::newRow("the settings file is a folder") << "file is a folder";
        QTest::newRow("the settings file is read-only") << "read-only file";
        QTest::newRow("the settings folder is read-only") << "read-only folder";
        QTest::newRow("the disk is full") << "full";
    }
    void aChoiceThatCannotBeSavedIsSaidSo() {
        QFETCH(QString, how);
        if (how.startsWith("read-only") && isRoot())
            QSKIP("the superuser writes read-only files and folders anyway");
        TempHome home;
        const QString folder = home.path() + "/.config/Korvane";
        const QString file = folder + "/Korvane Setup.conf";
        {
            // An earlier, saved choice: it must survive whatever happens below.
            QSettings earlier("Korvane", "Korvane Setup");
            earlier.setValue("keys", "/k/old.keys");
        }
        Model model;
        QCOMPARE(model.keys(), QString("/k/old.keys"));
        QVERIFY(model.unsavedChoices().isEmpty());
        QVERIFY(model.unsavedChoicesText().isEmpty());

        const auto repair = [&] {
            ::chmod(QFile::encodeName(folder).constData(), 0700);
            ::chmod(QFile::encodeName(file).constData(), 0600);
        };
        if (how == "folder is a file") {
            QVERIFY(QDir(folder).removeRecursively());
            home.file(".config/Korvane");
        } else if (how == "file is a folder") {
            QVERIFY(QFile::remove(file));
            QVERIFY(QDir().mkpath(file));
        } else if (how == "read-only file") {
            QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0400), 0);
        } else if (how == "read-only folder") {
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0500), 0);
        }
        {
            std::optional<FileSizeLimit> full;
            if (how == "full") full.emplace(0);
            model.setNsp("/games/new.nsp");
        }
        repair();
        QCOMPARE(model.nsp(), QString("/games/new.nsp"));  // still used until quit
        QCOMPARE(model.unsavedChoices(), QSet<QString>{"nsp"});
        QVERIFY(model.unsavedChoicesText().contains(file));

        // On disk: nothing of the new choice, and the earlier one intact where it was kept.
        if (how == "full" || how.startsWith("read-only")) {
            QCOMPARE(contents(file).contains("new.nsp"), false);
            QVERIFY(contents(file).contains("old.keys"));
        }

        // Once the defaults can be written again, the next choice saves the earlier one too.
        if (how == "folder is a file") QVERIFY(QFile::remove(folder));
        if (how == "file is a folder") QVERIFY(QDir(file).removeRecursively());
        model.setRenderRes("1920x1080");
        QVERIFY(model.unsavedChoices().isEmpty());
        QVERIFY(contents(file).contains("new.nsp"));
        QVERIFY(contents(file).contains("1920x1080"));
    }

    // Said on the page where the choice was made, and only there.
    void theUnsavedChoiceIsShownOnItsOwnPage_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("onFiles");
        QTest::addColumn<bool>("onOptions");
        QTest::newRow("the dump, on Game files") << "nsp" << true << false;
        QTest::newRow("the fonts, on Game files") << "fonts" << true << false;
        QTest::newRow("the build folder, on Options") << "out" << false << true;
        QTest::newRow("the resolution, on Options") << "renderRes" << false << true;
    }
    void theUnsavedChoiceIsShownOnItsOwnPage() {
        QFETCH(QString, choice);
        QFETCH(bool, onFiles);
        QFETCH(bool, onOptions);
        PageFixture f;
        FilesPage files(&f.model);
        OptionsPage options(&f.model);
        QVERIFY(files.unsavedMessage()->isHidden());
        QVERIFY(options.unsavedMessage()->isHidden());

        const QString folder = f.home.path() + "/.config/Korvane";
        QDir(folder).removeRecursively();
        f.home.file(".config/Korvane");  // where the settings folder should be
        const QString value = choice == "renderRes" ? "2560x1440" : f.home.path() + "/x";
        QVERIFY(f.model.setProperty(choice.toLatin1().constData(), value));

        QCOMPARE(!files.unsavedMessage()->isHidden(), onFiles);
        QCOMPARE(!options.unsavedMessage()->isHidden(), onOptions);
        QLabel* shown = onFiles ? files.unsavedMessage() : options.unsavedMessage();
        QCOMPARE(shown->text(), f.model.unsavedChoicesText());
        QVERIFY(shown->text().startsWith("Your choice could not be saved in "));

        // Saved again: the word goes.
        QVERIFY(QFile::remove(folder));
        QVERIFY(f.model.setProperty(choice.toLatin1().constData(), value));
        QVERIFY(files.unsavedMessage()->isHidden());
        QVERIFY(options.unsavedMessage()->isHidden());
    }
};

QTEST_MAIN(TestDiskFaults)
#include "test_disk_faults.moc"
