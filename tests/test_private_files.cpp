// What the app writes for itself is the user's alone, whatever the umask: its folders 0700,
// the user defaults, the build log and the run history 0600; what was already there keeps
// its mode.
#include "core/comforts/build_history.h"
#include "core/model/model.h"
#include "core/model/paths.h"
#include "core/platform/private_files.h"
#include "support/test_support.h"
#include "test_build_rig.h"

#include <QMap>
#include <QSettings>
#include <QtTest>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

using namespace kvn;
using namespace kvn::test;

namespace {

class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_old); }

private:
    mode_t m_old;
};

void setMode(const QString& path, mode_t mode) {
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

void umasks() {
    QTest::addColumn<int>("mask");
    QTest::newRow("umask 000") << 0000;
    QTest::newRow("umask 022") << 0022;
    QTest::newRow("umask 077") << 0077;
    QTest::newRow("umask 277: the owner keeps writing") << 0277;
}

}  // namespace

class TestPrivateFiles : public QObject {
    Q_OBJECT
private slots:
    void whatTheAppCreatesIsPrivate_data() { umasks(); }
    void whatTheAppCreatesIsPrivate() {
        QFETCH(int, mask);
        QTemporaryDir dir;
        const QString base = dir.path();
        {
            const ScopedUmask scoped{mode_t(mask)};
            QVERIFY(privateFiles::makeFolder(base + "/a/b/c"));
            QVERIFY(privateFiles::prepareFile(base + "/d/e.conf", privateFiles::Folder::isMade));
            QVERIFY(privateFiles::makeFolder(base + "/f"));
            const int fd = privateFiles::openForAppend(base + "/f/log");
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, "one\n", 4), 4);
            ::close(fd);
        }
        for (const char* folder : {"/a", "/a/b", "/a/b/c", "/d", "/f"})
            QCOMPARE(modeOf(base + folder), 0700);
        QCOMPARE(modeOf(base + "/d/e.conf"), 0600);
        QCOMPARE(contents(base + "/d/e.conf"), QByteArray());
        QCOMPARE(modeOf(base + "/f/log"), 0600);
        QCOMPARE(contents(base + "/f/log"), QByteArray("one\n"));
    }

    // A folder or file already there may be the user's: its mode and contents stay.
    void whatIsAlreadyThereIsLeftAlone() {
        QTemporaryDir dir;
        const QString base = dir.path();
        QVERIFY(QDir().mkdir(base + "/mine"));
        setMode(base + "/mine", 0755);
        QFile conf(base + "/mine/shared.conf");
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("[General]\nnsp=/x\n");
        conf.close();
        setMode(conf.fileName(), 0644);
        QFile log(base + "/mine/log");
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.write("before\n");
        log.close();
        setMode(log.fileName(), 0640);

        const ScopedUmask scoped{0};
        QVERIFY(privateFiles::makeFolder(base + "/mine/new"));
        QVERIFY(privateFiles::prepareFile(conf.fileName()));
        const int fd = privateFiles::openForAppend(log.fileName());
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "after\n", 6), 6);
        ::close(fd);

        QCOMPARE(modeOf(base + "/mine"), 0755);
        QCOMPARE(modeOf(base + "/mine/new"), 0700);
        QCOMPARE(modeOf(conf.fileName()), 0644);
        QCOMPARE(contents(conf.fileName()), QByteArray("[General]\nnsp=/x\n"));
        QCOMPARE(modeOf(log.fileName()), 0640);
        QCOMPARE(contents(log.fileName()), QByteArray("before\nafter\n"));
    }

    // Without its folder, no file: a writer that needs one says so.
    void aMissingFolderIsNotMadeUnlessAsked() {
        QTemporaryDir dir;
        QVERIFY(!privateFiles::prepareFile(dir.path() + "/no/such/history.json"));
        QCOMPARE(privateFiles::openForAppend(dir.path() + "/no/such/log"), -1);
        QCOMPARE(errno, ENOENT);
        QVERIFY(!QFileInfo::exists(dir.path() + "/no"));
    }

    // A link planted where the log goes is not followed: nothing is written through it.
    void aLinkInPlaceOfTheLogIsNotFollowed() {
        QTemporaryDir dir;
        const QString target = dir.path() + "/elsewhere";
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("untouched");
        f.close();
        QVERIFY(QFile::link(target, dir.path() + "/log"));
        QCOMPARE(privateFiles::openForAppend(dir.path() + "/log"), -1);
        QCOMPARE(errno, ELOOP);
        QCOMPARE(contents(target), QByteArray("untouched"));
    }

    // Only nothing, a regular file or a link that ends at one may be written by renaming a
    // new file over it. Links are made in the temporary home; the device is only a target.
    void whatMayBeReplaced_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("nothing") << "nothing" << true;
        QTest::newRow("a regular file") << "file" << true;
        QTest::newRow("a link to a regular file") << "link-file" << true;
        QTest::newRow("a link to a link to a regular file") << "link-link-file" << true;
        QTest::newRow("a link to a device") << "link-device" << false;
        QTest::newRow("a FIFO") << "fifo" << false;
        QTest::newRow("a link to a FIFO") << "link-fifo" << false;
        QTest::newRow("a folder") << "folder" << false;
        QTest::newRow("a link to nothing") << "link-nothing" << false;
    }
    void whatMayBeReplaced() {
        QFETCH(QString, what);
        QFETCH(bool, allowed);
        TempHome home;
        const QByteArray at = QFile::encodeName(home.path());
        const QByteArray path = at + "/x.conf";
        home.file(QStringLiteral("target"), "x");
        QCOMPARE(::mkfifo(at + "/pipe", 0600), 0);
        QCOMPARE(::symlink(at + "/target", at + "/to-target"), 0);
        const QMap<QString, std::function<int()>> make{
            {"nothing", [] { return 0; }},
            {"file",
             [&] { return QFile(QFile::decodeName(path)).open(QIODevice::WriteOnly) ? 0 : -1; }},
            {"link-file", [&] { return ::symlink(at + "/target", path); }},
            {"link-link-file", [&] { return ::symlink(at + "/to-target", path); }},
            {"link-device", [&] { return ::symlink("/dev/null", path); }},
            {"fifo", [&] { return ::mkfifo(path, 0600); }},
            {"link-fifo", [&] { return ::symlink(at + "/pipe", path); }},
            {"folder", [&] { return ::mkdir(path, 0700); }},
            {"link-nothing", [&] { return ::symlink(at + "/gone/x", path); }},
        };
        QCOMPARE(make[what](), 0);
        QCOMPARE(privateFiles::isRegularOrMissing(QFile::decodeName(path)), allowed);
    }

    // A settings file that is a link to a device is refused before it is read or written: the
    // model starts with the defaults, a choice is kept for this run only and said so, and the
    // link still points at the device. Guarded before the first write, so that a fault here
    // fails the test instead of writing through the link.
    void aSettingsLinkToADeviceIsNeverWrittenThrough() {
        BuildRig rig("tool_stages.py");
        rig.model.reset();
        const QString settings = Paths::userDefaultsFile();
        QVERIFY(settings.startsWith(rig.home.path() + "/.config/"));
        QFile::remove(settings);
        QVERIFY(QDir().mkpath(QFileInfo(settings).absolutePath()));
        QCOMPARE(::symlink("/dev/null", QFile::encodeName(settings).constData()), 0);
        QVERIFY(!Model::openUserDefaults());

        rig.model = std::make_unique<Model>();
        QCOMPARE(rig.model->nsp(), QString());
        rig.model->setNsp(rig.home.path() + "/game.nsp");
        QCOMPARE(rig.model->nsp(), rig.home.path() + "/game.nsp");
        QVERIFY(rig.model->unsavedChoices().contains("nsp"));
        QVERIFY(rig.model->unsavedChoicesText().contains("that is not a regular file"));
        QCOMPARE(QFileInfo(settings).symLinkTarget(), QStringLiteral("/dev/null"));
        struct stat st {};
        QCOMPARE(::stat("/dev/null", &st), 0);
        QVERIFY(S_ISCHR(st.st_mode));
    }

    // The real writers: the user defaults, the folder and log of a build, the history of
    // its stages.
    void theAppsOwnFilesArePrivate_data() {
        QTest::addColumn<int>("mask");
        QTest::newRow("umask 000") << 0000;
        QTest::newRow("umask 022") << 0022;
    }
    void theAppsOwnFilesArePrivate() {
        QFETCH(int, mask);
        const ScopedUmask scoped{mode_t(mask)};
        BuildRig rig("tool_stages.py");
        const QString config = rig.home.path() + "/.config";
        const QString settings = QSettings("Korvane", "Korvane Setup").fileName();
        QVERIFY(settings.startsWith(config + "/"));
        rig.model->setNsp(rig.home.path() + "/game.nsp");
        rig.model->startBuild();
        QVERIFY(rig.waitForEnd());
        QCOMPARE(rig.model->state(), BuildState::finished());
        const QString history = BuildHistory::defaultPath();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(history), 10000);

        QCOMPARE(modeOf(config), 0700);
        QCOMPARE(modeOf(config + "/Korvane"), 0700);
        QCOMPARE(modeOf(settings), 0600);
        QVERIFY(contents(settings).contains("game.nsp"));
        QCOMPARE(modeOf(rig.home.path() + "/Korvane"), 0700);
        QCOMPARE(modeOf(rig.logPath()), 0600);
        QCOMPARE(modeOf(history), 0600);
    }

    // Files and folders the user made before the app wrote to them keep their modes; what
    // the app adds inside is private.
    void filesTheUserMadeKeepTheirModes() {
        const ScopedUmask scoped{0};
        BuildRig rig("tool_stages.py");
        // As the user left them before this model came: their own settings file and folders.
        rig.model.reset();
        const QString settings = QSettings("Korvane", "Korvane Setup").fileName();
        QVERIFY(QFile::remove(settings));
        rig.home.file(".config/Korvane/Korvane Setup.conf", "[General]\n");
        setMode(settings, 0644);
        setMode(rig.home.path() + "/.config/Korvane", 0755);
        const QString support = rig.home.folder("Korvane");
        setMode(support, 0755);

        rig.model = std::make_unique<Model>();
        rig.model->setNsp(rig.home.path() + "/game.nsp");
        rig.model->startBuild();
        QVERIFY(rig.waitForEnd());
        QCOMPARE(modeOf(settings), 0644);
        QVERIFY(contents(settings).contains("game.nsp"));
        QCOMPARE(modeOf(rig.home.path() + "/.config/Korvane"), 0755);
        QCOMPARE(modeOf(support), 0755);
        QCOMPARE(modeOf(rig.logPath()), 0600);
    }
};

QTEST_GUILESS_MAIN(TestPrivateFiles)
#include "test_private_files.moc"
