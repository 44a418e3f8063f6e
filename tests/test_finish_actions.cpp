/*
 * Drives Model::moveToApplications() and openApp() against real files in temporary folders and
 * checks where the app ends up, what the desktop was asked to do and which alert came out. A test
 * builds a Rig, usually puts a small bundle at the model's appPath(), starts the move, then
 * compares the disk, movedApp() and the lists kept by the desktop double. Info.plist holds just a
 * version word, so reading it tells the old app from the new one. The argument given to Rig picks
 * the preferred folder, and so whether the app lands there or in the home folder's Applications.
 */
#include "core/model/model.h"
#include "core/platform/platform_table.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

using namespace kvn;
using namespace kvn::test;

namespace {

// A desktop whose Trash really takes the item, into a folder of its own, as the system's
// does: the old app is gone from its place and can still be restored.
class TrashingDesktop : public FakeDesktop {
public:
    QString trashFolder;
    bool moveToTrash(const QString& path, QString* error) override {
        // The base call comes first and can refuse; the file then stays in place and error is as
        // the base call left it.
        if (!FakeDesktop::moveToTrash(path, error)) return false;
        // As the real Trash says a failed rename: with the system's reason.
        const QByteArray to = QFile::encodeName(trashFolder + "/" + QFileInfo(path).fileName());
        // rename() takes the whole bundle in one step, but only within one file system, and it
        // fails if trashFolder already holds a non-empty folder of that name.
        if (::rename(QFile::encodeName(path).constData(), to.constData()) == 0) return true;
        if (error)
            *error = "The item “" + QFileInfo(path).fileName() +
                     "” couldn’t be moved to the Trash. " + QString::fromLocal8Bit(strerror(errno));
        return false;
    }
};

// A built app: an executable, a data file and a relative symbolic link, as in a bundle.
void makeApp(const QString& path, const QByteArray& version) {
    // A failing QVERIFY returns from this helper alone: the test is marked as failed, but its
    // caller goes on with a half-built app.
    QVERIFY(QDir().mkpath(path + "/Contents/MacOS"));
    writeScript(path + "/Contents/MacOS/Korvane", "#!/bin/sh\necho " + version + "\n");
    QFile info(path + "/Contents/Info.plist");
    QVERIFY(info.open(QIODevice::WriteOnly));
    info.write(version);
    info.close();
    // The target is kept as written and resolves against Contents, so the link still works after
    // the bundle moves.
    QVERIFY(QFile::link("MacOS/Korvane", path + "/Contents/Launcher"));
}

// A file that cannot be opened reads as empty, so a missing app shows up as a mismatch with “old”
// or “new”.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Members are built in the order declared, and the constructor relies on it: tableWith() needs
// scratch before platform exists, and model takes the address of desktop. They are destroyed in
// reverse, so the model goes before its desktop.
struct Rig {
    TempHome home;
    QTemporaryDir scratch;
    ScopedPlatform platform;
    TrashingDesktop desktop;
    Model model;

    explicit Rig(const QString& applications = "@writable")
        : platform(tableWith(applications)), model(&desktop) {
        desktop.trashFolder = home.folder(".Trash");
        model.setOut(home.path() + "/out");
        home.file("out/work/kept.txt", "build data");
    }
    // Runs in the initialiser list, so it may touch only home and scratch. A leading “@” stands
    // for the scratch folder: “@/missing” becomes the path of “missing” inside it and is not
    // created, while “@writable” creates an Applications folder there.
    PlatformTable tableWith(QString applications) {
        PlatformTable t = linuxPlatformTable();
        // Checked before the general “@” case, which would otherwise match it and glue “writable”
        // to the scratch path without a slash.
        if (applications == "@writable") {
            applications = scratch.path() + "/Applications";
            QDir().mkpath(applications);
        } else if (applications.startsWith("@")) {
            applications = scratch.path() + applications.mid(1);
        }
        t.applicationsFolder = applications;
        return t;
    }
    QString preferred() const { return platform.table.applicationsFolder; }
};

}  // namespace

class TestFinishActions : public QObject {
    Q_OBJECT
private slots:
    void moveIntoAWritableFolder() {
        Rig rig;
        makeApp(rig.model.appPath(), "new");
        rig.model.openApp();  // before a move: the app in the build folder
        QCOMPARE(rig.desktop.opened, QStringList{rig.home.path() + "/out/Korvane.app"});

        rig.model.moveToApplications();
        const QString dest = rig.preferred() + "/Korvane.app";
        QCOMPARE(rig.desktop.errorAlerts, QStringList());
        QCOMPARE(rig.model.movedApp(), std::optional<QString>(dest));
        QCOMPARE(rig.desktop.revealed, QStringList{dest});
        QVERIFY(rig.desktop.trashed.isEmpty());
        QCOMPARE(readAll(dest + "/Contents/Info.plist"), QByteArray("new"));
        QVERIFY(!QFileInfo::exists(rig.model.appPath()));
        // Everything else stays in the build folder.
        QCOMPARE(readAll(rig.home.path() + "/out/work/kept.txt"), QByteArray("build data"));

        rig.model.openApp();  // after the move: the moved app
        QCOMPARE(rig.desktop.opened.last(), dest);
    }

    void fallbackToHomeApplications_data() {
        QTest::addColumn<QString>("applications");
        // The scratch folder is writable, so this path could be created; the expected result is
        // still the home folder.
        QTest::newRow("preferred folder missing") << "@/missing/Applications";
        QTest::newRow("preferred folder read-only") << "@/readonly";
        QTest::newRow("preferred is a file") << "@/afile";
    }
    void fallbackToHomeApplications() {
        QFETCH(QString, applications);
        Rig rig(applications);
        if (applications == "@/readonly") {
            QDir().mkpath(rig.preferred());
            ::chmod(QFile::encodeName(rig.preferred()).constData(), 0555);
            // access() answers for the current user: root may write despite mode 0555, and then
            // nothing would force the fallback.
            if (::access(QFile::encodeName(rig.preferred()).constData(), W_OK) == 0)
                QSKIP("this user may write into any folder");
        }
        if (applications == "@/afile") {
            QFile f(rig.preferred());
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        makeApp(rig.model.appPath(), "new");
        // Checked first, so that finding the folder afterwards proves the move created it.
        QVERIFY(!QFileInfo::exists(rig.home.path() + "/Applications"));
        rig.model.moveToApplications();
        const QString dest = rig.home.path() + "/Applications/Korvane.app";
        QCOMPARE(rig.desktop.errorAlerts, QStringList());
        QCOMPARE(rig.model.movedApp(), std::optional<QString>(dest));
        QCOMPARE(readAll(dest + "/Contents/Info.plist"), QByteArray("new"));
        QCOMPARE(rig.desktop.revealed, QStringList{dest});
        ::chmod(QFile::encodeName(rig.preferred()).constData(), 0755);
    }

    void anOlderAppGoesToTheTrash() {
        Rig rig;
        const QString dest = rig.preferred() + "/Korvane.app";
        makeApp(dest, "old");
        makeApp(rig.model.appPath(), "new");
        rig.model.moveToApplications();
        QCOMPARE(rig.desktop.errorAlerts, QStringList());
        QCOMPARE(rig.desktop.trashed, QStringList{dest});
        QCOMPARE(readAll(dest + "/Contents/Info.plist"), QByteArray("new"));
        QCOMPARE(readAll(rig.desktop.trashFolder + "/Korvane.app/Contents/Info.plist"),
                 QByteArray("old"));
        QCOMPARE(rig.model.movedApp(), std::optional<QString>(dest));
    }

    // Built straight into the destination folder: the app is already in place. Nothing goes
    // to the Trash (that would be the only build) and nothing moves; it counts as moved.
    void alreadyWhereItWouldGo_data() {
        QTest::addColumn<QString>("applications");  // the preferred folder, as in Rig
        QTest::addColumn<QString>("out");           // relative to the scratch or home folder
        QTest::newRow("the preferred folder") << "@writable"
                                              << "@/Applications";
        // As text this differs from the preferred folder, so comparing plain strings would miss
        // that both are one place.
        QTest::newRow("the preferred folder with a trailing slash") << "@writable"
                                                                    << "@/Applications/";
        QTest::newRow("the home folder's, preferred missing") << "@/missing"
                                                              << "~/Applications";
        QTest::newRow("through a link to it") << "@writable"
                                              << "~/link";
    }
    void alreadyWhereItWouldGo() {
        QFETCH(QString, applications);
        QFETCH(QString, out);
        Rig rig(applications);
        const QString folder =
            applications == "@writable" ? rig.preferred() : rig.home.path() + "/Applications";
        QVERIFY(QDir().mkpath(folder));
        if (out == "~/link") QVERIFY(QFile::link(folder, rig.home.path() + "/link"));
        rig.model.setOut(out.startsWith("@") ? rig.scratch.path() + out.mid(1)
                                             : rig.home.path() + out.mid(1));
        makeApp(rig.model.appPath(), "new");

        rig.model.moveToApplications();
        const QString dest = folder + "/Korvane.app";
        QCOMPARE(rig.desktop.errorAlerts, QStringList());
        QCOMPARE(rig.desktop.trashed, QStringList());
        QCOMPARE(readAll(dest + "/Contents/Info.plist"), QByteArray("new"));
        QCOMPARE(readAll(rig.model.appPath() + "/Contents/Info.plist"), QByteArray("new"));
        // The path expected is spelled through the destination folder, even when setOut() was
        // given the link.
        QCOMPARE(rig.model.movedApp(), std::optional<QString>(dest));
        QCOMPARE(rig.desktop.revealed, QStringList{dest});
    }

    void failuresShowAnAlertAndStop_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("alert");
        QTest::newRow("no app in the build folder")
            << "missing source"
            << QString("The file “Korvane.app” couldn’t be moved: No such file or directory");
        QTest::newRow("the Trash refuses the old app")
            << "trash" << QString("Could not move to the Trash.");
        QTest::newRow("the folder cannot be created")
            << "folder"
            << QString("The folder “Applications” couldn’t be created: Not a directory");
    }
    void failuresShowAnAlertAndStop() {
        QFETCH(QString, failure);
        QFETCH(QString, alert);
        // The folder row leaves no preferred folder, which sends the move to the home folder's
        // Applications, made a plain file below.
        Rig rig(failure == "folder" ? "@/missing" : "@writable");
        if (failure != "missing source") makeApp(rig.model.appPath(), "new");
        if (failure == "trash") {
            // The Trash is needed only when an app already stands at the destination, so this row
            // puts one there.
            makeApp(rig.preferred() + "/Korvane.app", "old");
            rig.desktop.trashResult = false;
        }
        if (failure == "folder") rig.home.file("Applications", "not a folder");

        rig.model.moveToApplications();
        // The one-element list also proves that no second alert followed the first failure.
        QCOMPARE(rig.desktop.errorAlerts, QStringList{alert});
        QCOMPARE(rig.model.movedApp(), std::nullopt);
        QVERIFY(rig.desktop.revealed.isEmpty());
        if (failure != "missing source")  // the app stays where it was built
            QCOMPARE(readAll(rig.model.appPath() + "/Contents/Info.plist"), QByteArray("new"));
        rig.model.openApp();
        QCOMPARE(rig.desktop.opened, QStringList{rig.model.appPath()});
    }

    // A folder that cannot be changed is said as it is: its own reason, not the one of a
    // fallback (the Trash's rename to another file system), and nothing moves.
    void aFolderThatCannotBeChangedIsNamedAsSuch_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a read-only file system") << "read-only mount"
                                                 << "Read-only file system";
        QTest::newRow("no write permission") << "mode 0555"
                                             << "Permission denied";
    }
    void aFolderThatCannotBeChangedIsNamedAsSuch() {
        QFETCH(QString, how);
        QFETCH(QString, reason);
        Rig rig("@/missing");  // the home folder's Applications, beside its Trash
        const QString apps = rig.home.folder("Applications");
        const QByteArray native = QFile::encodeName(apps);
        const bool mount = how == "read-only mount";
        // Mounted writable at first, because the old app has yet to be put inside; it turns
        // read-only further down. Mounting needs privileges, so an ordinary user skips this row.
        if (mount && ::mount("kvn-test", native.constData(), "tmpfs", 0, nullptr) != 0)
            QSKIP("no permission to mount a file system here");
        // The other row is the reverse: root ignores the mode bits and would move the app after
        // all.
        if (!mount && ::geteuid() == 0) QSKIP("permissions do not hold for root");
        // Set up once the mount is known to have succeeded, and after rig, so it runs on every
        // early return and before the temporary home is removed.
        const auto cleanup = qScopeGuard([&] {
            // Unmounting comes first so that chmod reaches the folder beneath, not the read-only
            // file system over it.
            if (mount) ::umount2(native.constData(), MNT_DETACH);
            ::chmod(native.constData(), 0755);
        });
        makeApp(apps + "/Korvane.app", "old");
        makeApp(rig.model.appPath(), "new");
        if (mount)
            QCOMPARE(::mount(nullptr, native.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr),
                     0);
        else
            QCOMPARE(::chmod(native.constData(), 0555), 0);

        rig.model.moveToApplications();
        // With tmpfs mounted on it, apps is a file system of its own, and a rename into the Trash
        // would fail with a cross-device error; the alert must give the folder's own reason.
        QCOMPARE(rig.desktop.errorAlerts,
                 QStringList{"The file “Korvane.app” couldn’t be moved: " + reason});
        QCOMPARE(rig.model.movedApp(), std::nullopt);
        QCOMPARE(readAll(apps + "/Korvane.app/Contents/Info.plist"), QByteArray("old"));
        QCOMPARE(readAll(rig.model.appPath() + "/Contents/Info.plist"), QByteArray("new"));
    }

    // Rename cannot cross file systems: the app is copied whole and the original removed.
    void moveAcrossFileSystems() {
        QTemporaryDir other("/dev/shm/kvn-test-XXXXXX");
        if (!other.isValid()) QSKIP("no /dev/shm");
        Rig rig;
        struct stat a, b;
        // Equal st_dev values mean one file system, where a plain rename would do and the copying
        // would go untested. A failed stat skips too, before st_dev is compared.
        if (::stat(QFile::encodeName(other.path()).constData(), &a) != 0 ||
            ::stat(QFile::encodeName(rig.preferred()).constData(), &b) != 0 || a.st_dev == b.st_dev)
            QSKIP("/dev/shm is on the same file system");
        rig.model.setOut(other.path() + "/out");
        makeApp(rig.model.appPath(), "new");

        rig.model.moveToApplications();
        const QString dest = rig.preferred() + "/Korvane.app";
        QCOMPARE(rig.desktop.errorAlerts, QStringList());
        QCOMPARE(rig.model.movedApp(), std::optional<QString>(dest));
        QVERIFY(!QFileInfo::exists(rig.model.appPath()));
        QCOMPARE(readAll(dest + "/Contents/Info.plist"), QByteArray("new"));
        QVERIFY(QFileInfo(dest + "/Contents/MacOS/Korvane").isExecutable());
        // symLinkTarget() returns an absolute path whether the link is relative or not, so this
        // shows only that it points into the moved app.
        QCOMPARE(QFileInfo(dest + "/Contents/Launcher").symLinkTarget(),
                 dest + "/Contents/MacOS/Korvane");
        QCOMPARE(QFile::symLinkTarget(dest + "/Contents/Launcher"),
                 dest + "/Contents/MacOS/Korvane");
        // readlink() gives the stored text and adds no terminator: the zeroed buffer and the size
        // less one keep a zero after the 13 characters of “MacOS/Korvane”.
        char target[64] = {};
        QVERIFY(::readlink(QFile::encodeName(dest + "/Contents/Launcher").constData(), target,
                           sizeof target - 1) > 0);
        QCOMPARE(QByteArray(target), QByteArray("MacOS/Korvane"));  // still relative
    }
};

QTEST_GUILESS_MAIN(TestFinishActions)
#include "test_finish_actions.moc"
