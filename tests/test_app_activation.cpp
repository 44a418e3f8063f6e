// The window comes back: a second launch hands over to the running one with its activation
// token and ends, and bringing the window forward undoes a minimise or a hide without losing
// a maximised state, spending the token it was given.
#include "gui/app/single_instance.h"
#include "gui/app/window_activation.h"
#include "support/test_support.h"

#include <QDBusConnection>
#include <QProcess>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

using namespace kvn;
using namespace kvn::test;

class AppActivation : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (!QDBusConnection::sessionBus().isConnected()) QSKIP("no session bus");
        // The first launch: the name is free, so this one keeps it and serves.
        QVERIFY(!SingleInstance::handOver());
        m_instance = new SingleInstance(this);
    }

    void aSecondLaunchHandsOver_data() {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("token");
        QTest::newRow("Wayland token") << "XDG_ACTIVATION_TOKEN"
                                       << "wl-token-1"
                                       << "wl-token-1";
        QTest::newRow("X11 startup id") << "DESKTOP_STARTUP_ID"
                                        << "startup-id_TIME42"
                                        << "startup-id_TIME42";
        QTest::newRow("neither") << QString() << QString() << QString();
    }
    void aSecondLaunchHandsOver() {
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QFETCH(QString, token);
        TempHome home;
        QSignalSpy activated(m_instance, &SingleInstance::activated);
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
        env.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
        if (!variable.isEmpty()) env.insert(variable, value);
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(KVN_BINARY_DIR "/bin/korvane-setup"), {});
        QVERIFY(second.waitForStarted());
        // Answered on this thread's loop: the second launch waits for the reply.
        QTRY_VERIFY_WITH_TIMEOUT(activated.size() == 1, 60000);
        QCOMPARE(activated.first().first().toString(), token);
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 60000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
    }

    void bringForward_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QString>("token");
        QTest::newRow("minimised") << int(Qt::WindowMinimized) << false << "t1";
        QTest::newRow("minimised from maximised")
            << int(Qt::WindowMinimized | Qt::WindowMaximized) << false << "t2";
        QTest::newRow("hidden to the tray") << int(Qt::WindowNoState) << true << QString();
    }
    void bringForward() {
        QFETCH(int, state);
        QFETCH(bool, hidden);
        QFETCH(QString, token);
        QWidget window;
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.setWindowState(Qt::WindowStates(state));
        if (hidden) window.hide();
        kvn::bringForward(&window, token);
        QVERIFY(window.isVisible());
        QVERIFY(!(window.windowState() & Qt::WindowMinimized));
        QCOMPARE(bool(window.windowState() & Qt::WindowMaximized),
                 bool(state & Qt::WindowMaximized));
        // Spent: nothing later (the build tool, the built app) inherits it.
        QVERIFY(qEnvironmentVariableIsEmpty("XDG_ACTIVATION_TOKEN"));
    }

private:
    SingleInstance* m_instance = nullptr;
};

QTEST_MAIN(AppActivation)
#include "test_app_activation.moc"
