#include "core/model/model.h"
#include "support/test_support.h"
#include "test_build_rig.h"

#include <QtTest>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>
#include <csignal>

using namespace kvn;
using namespace kvn::test;

// What the build child starts with, reported from inside it by a fixture interpreter:
// its own process group, default signal handling and no descriptor but 0, 1 and 2.
class TestBuildChild : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (!QFileInfo::exists("/proc/self/status")) QSKIP("needs /proc");
    }

    void childStartsClean_data() {
        QTest::addColumn<bool>("hostile");
        QTest::newRow("ordinary parent") << false;
        QTest::newRow("parent ignores, blocks and leaks") << true;
    }
    void childStartsClean() {
        QFETCH(bool, hostile);
        BuildRig rig("tool_stages.py", fixture("tool_probe.sh"));

        // A parent that ignores SIGINT and SIGPIPE, blocks signals, and holds descriptors
        // without close-on-exec (as inherited from its own parent, or opened by a library).
        struct sigaction ignore {
        }, oldInt{}, oldPipe{};
        ignore.sa_handler = SIG_IGN;
        sigset_t block, oldMask;
        sigemptyset(&block);
        sigaddset(&block, SIGINT);
        sigaddset(&block, SIGTERM);
        sigaddset(&block, SIGUSR1);
        int leaked[2] = {-1, -1};
        int leakedFile = -1;
        if (hostile) {
            sigaction(SIGINT, &ignore, &oldInt);
            sigaction(SIGPIPE, &ignore, &oldPipe);
            pthread_sigmask(SIG_BLOCK, &block, &oldMask);
            QCOMPARE(::pipe(leaked), 0);
            leakedFile = ::open("/dev/null", O_RDONLY);
        }
        rig.model->startBuild();
        if (hostile) {
            pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
            sigaction(SIGINT, &oldInt, nullptr);
            sigaction(SIGPIPE, &oldPipe, nullptr);
        }
        const pid_t pid = currentBuildPID();
        QVERIFY(pid > 0);
        QVERIFY(rig.waitForEnd());
        ::close(leaked[0]);
        ::close(leaked[1]);
        ::close(leakedFile);

        const QStringList log = rig.model->log();
        QCOMPARE(rig.model->state(), BuildState::finished());
        // The child leads its own group: its group id is its process id.
        QVERIFY(log.contains(QString("pid %1 pgrp %1").arg(pid)));
        QVERIFY2(log.contains("SigBlk: 0000000000000000"), qPrintable(log.join('|')));
        const qsizetype ign = log.indexOf(QRegularExpression("SigIgn: .*"));
        QVERIFY(ign > 0);
        quint64 ignored = log[ign].mid(8).toULongLong(nullptr, 16);
#ifdef __GLIBC__
        // glibc's two internal signals (32 and 33): no sigset_t can name them, and its
        // posix_spawn leaves them ignored. Its own programs reinstall their handlers.
        ignored &= ~((quint64(1) << 31) | (quint64(1) << 32));
#endif
        QCOMPARE(ignored, quint64(0));
        // The listing: 0, 1 and 2, and 3, the listing's own directory. The log file, the
        // pipe's read end and anything this process held are not there.
        const qsizetype first = ign + 1;
        QCOMPARE(log.mid(first, log.size() - first - 1), QStringList({"0", "1", "2", "3"}));
    }
};

QTEST_GUILESS_MAIN(TestBuildChild)
#include "test_build_child.moc"
