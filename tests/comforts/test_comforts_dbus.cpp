// The Linux desktop comforts against stand-in services on a private session bus (see
// run_with_stand_ins.sh), which record what they were sent.
#include "gui/app/dbus_comforts.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

using namespace kvn;

namespace {

QList<QJsonObject> records() {
    QList<QJsonObject> out;
    QFile f(qEnvironmentVariable("KVN_STAND_IN_RECORD"));
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.isEmpty()) out << QJsonDocument::fromJson(line).object();
    return out;
}

// The last record that `match` accepts, or an empty object.
QJsonObject lastRecord(const std::function<bool(const QJsonObject&)>& match) {
    const QList<QJsonObject> all = records();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (match(*it)) return *it;
    // Every value read from an empty object is a default (empty text, 0 or false), so the polling
    // checks can compare fields before the record exists.
    return {};
}

// The name is captured by value, since the returned matcher outlives the argument.
std::function<bool(const QJsonObject&)> call(const QString& name) {
    return [name](const QJsonObject& r) { return r.value("call").toString() == name; };
}

void control(const QString& path, const QString& method, const QVariantList& args) {
    QDBusMessage m = QDBusMessage::createMethodCall(path == "/org/freedesktop/Notifications"
                                                        ? "org.freedesktop.Notifications"
                                                        : "org.freedesktop.portal.Desktop",
                                                    path, "app.korvane.StandIn", method);
    m.setArguments(args);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(m);
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
}

}  // namespace

class TestComfortsDbus : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // A failure in initTestCase makes Qt Test skip the other tests, so a run without the
        // script stops here with the hint.
        QVERIFY2(!qEnvironmentVariable("KVN_STAND_IN_RECORD").isEmpty(),
                 "run through run_with_stand_ins.sh");
        QVERIFY(QDBusConnection::sessionBus().isConnected());
    }

    void thePortalHoldIsTakenAndClosed() {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        DBusComforts comforts(bus, bus);
        comforts.keepAwake("Building Korvane", 4242);
        // The hold counts only once the reply has arrived, so this polls while the event loop
        // runs.
        QTRY_VERIFY(comforts.holdsAwake());
        const QJsonObject inhibit = lastRecord(call("Inhibit"));
        QCOMPARE(inhibit.value("flags").toInt(), 4 | 8);  // suspend and idle
        QCOMPARE(inhibit.value("reason").toString(), "Building Korvane");
        QCOMPARE(inhibit.value("window").toString(), "");

        comforts.releaseAwake();
        // The hold is dropped at once, while the Close call shows up in the record a little later
        // and has to be waited for.
        QVERIFY(!comforts.holdsAwake());
        const QString path = inhibit.value("path").toString();
        // Close must go to the very request object that Inhibit was answered with.
        QTRY_COMPARE(lastRecord(call("Close")).value("path").toString(), path);
    }

    void aReleaseBeforeTheReplyStillClosesTheRequest() {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        DBusComforts comforts(bus, bus);
        // The previous test left a matching Inhibit and Close pair, which would satisfy the path
        // comparison straight away. Waiting for two more records than before, say 7 after 5, makes
        // the comparison apply to this test's own pair.
        const qsizetype before = records().size();
        comforts.keepAwake("Building Korvane", 1);
        comforts.releaseAwake();  // the Inhibit reply has not come yet
        QTRY_VERIFY(records().size() >= before + 2);
        QTRY_COMPARE(lastRecord(call("Close")).value("path").toString(),
                     lastRecord(call("Inhibit")).value("path").toString());
        QVERIFY(!comforts.holdsAwake());
    }

    void withoutAPortalLogindHoldsADescriptorUntilReleased() {
        // With the portal switched off, the same keepAwake call has to fall back to logind.
        control("/org/freedesktop/portal/desktop", "SetPortalAvailable", {false});
        const QDBusConnection bus = QDBusConnection::sessionBus();
        {
            DBusComforts comforts(bus, bus);
            comforts.keepAwake("Building Korvane", 1);
            QTRY_VERIFY(comforts.holdsAwake());
            const QJsonObject inhibit = lastRecord(call("LogindInhibit"));
            QCOMPARE(inhibit.value("what").toString(), "sleep:idle");
            QCOMPARE(inhibit.value("who").toString(), "Korvane Setup");
            QCOMPARE(inhibit.value("why").toString(), "Building Korvane");
            QCOMPARE(inhibit.value("mode").toString(), "block");
            // Checked before the release, so that the record awaited below can only come from
            // releaseAwake.
            QVERIFY(lastRecord(call("LogindReleased")).isEmpty());

            comforts.releaseAwake();
            QTRY_VERIFY(!lastRecord(call("LogindReleased")).isEmpty());
        }
        control("/org/freedesktop/portal/desktop", "SetPortalAvailable", {true});
    }

    void aNotificationOffersShowAndOnlyItsDefaultActionActivates() {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        DBusComforts comforts(bus, bus);
        QSignalSpy activated(&comforts, &DesktopComforts::activated);
        comforts.notify("Korvane is built", "Korvane.app is ready in your build folder.");
        // The tests above send no notification, so the first Notify record is this one.
        QTRY_VERIFY(!lastRecord(call("Notify")).isEmpty());
        const QJsonObject notify = lastRecord(call("Notify"));
        QCOMPARE(notify.value("summary").toString(), "Korvane is built");
        QCOMPARE(notify.value("body").toString(), "Korvane.app is ready in your build folder.");
        QCOMPARE(notify.value("actions").toArray(), (QJsonArray{"default", "Show"}));
        QCOMPARE(notify.value("hints").toObject().value("desktop-entry").toString(),
                 "app.korvane.Setup");
        const uint id = uint(notify.value("id").toInt());
        // The record is written before the reply carrying the id reaches us. Clicks sent earlier
        // than that could not be matched to our notification.
        QTRY_VERIFY(comforts.ownsNotification(id));

        // Another application's notification, and another action of ours: nothing. The
        // signals arrive in order, so by the time the real click arrives these have too.
        control("/org/freedesktop/Notifications", "Invoke", {id + 100, QString("default")});
        control("/org/freedesktop/Notifications", "Invoke", {id, QString("other")});
        control("/org/freedesktop/Notifications", "Invoke", {id, QString("default")});
        // At least one is enough here; the exact count is checked at the end, when no late signal
        // can still change it.
        QTRY_VERIFY(activated.size() >= 1);

        // A second notification replaces ours rather than piling up.
        comforts.notify("The build stopped", "Exit status 2.");
        QTRY_COMPARE(lastRecord(call("Notify")).value("summary").toString(), "The build stopped");
        // The new notification names the first one's id as the one it replaces.
        QCOMPARE(lastRecord(call("Notify")).value("replaces").toInt(), int(id));
        // A fresh notification's reply comes after every click signal above, so once it is
        // seen the count is final.
        DBusComforts other(bus, bus);
        other.notify("x", "y");
        // Waiting for the summary "x" first makes sure that the id read next belongs to this
        // notification and not to the one before.
        QTRY_VERIFY(lastRecord(call("Notify")).value("summary").toString() == "x");
        QTRY_VERIFY(other.ownsNotification(uint(lastRecord(call("Notify")).value("id").toInt())));
        QCOMPARE(activated.size(), 1);
    }

    // A server that hands out an activation token with the click: the window's activation
    // finds it where Qt's Wayland activation reads it; another application's token is left.
    void aClickCarriesItsActivationToken() {
        // A token inherited from the environment must not be mistaken for the one delivered with
        // the click.
        qunsetenv("XDG_ACTIVATION_TOKEN");
        const QDBusConnection bus = QDBusConnection::sessionBus();
        DBusComforts comforts(bus, bus);
        QSignalSpy activated(&comforts, &DesktopComforts::activated);
        comforts.notify("Ready for the token", "Ready.");
        // Earlier tests left Notify records, so the wait is for this summary rather than for any
        // record.
        QTRY_COMPARE(lastRecord(call("Notify")).value("summary").toString(), "Ready for the token");
        const uint id = uint(lastRecord(call("Notify")).value("id").toInt());
        QTRY_VERIFY(comforts.ownsNotification(id));
        control("/org/freedesktop/Notifications", "InvokeWithToken",
                {id + 100, QString("default"), QString("not-ours")});
        control("/org/freedesktop/Notifications", "InvokeWithToken",
                {id, QString("default"), QString("token-for-us")});
        QTRY_VERIFY(activated.size() >= 1);
        // The token has to be in the environment by the time the activation has been signalled.
        QCOMPARE(qEnvironmentVariable("XDG_ACTIVATION_TOKEN"), QString("token-for-us"));
        qunsetenv("XDG_ACTIVATION_TOKEN");
    }

    void launcherProgressIsSignalledAndCleared() {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        DBusComforts comforts(bus, bus);
        // Progress goes out as a broadcast signal rather than a method call, so its records are
        // matched by "signal" instead of "call".
        const auto update = [](const QJsonObject& r) { return r.value("signal") == "Update"; };
        comforts.setLauncherProgress(0.25);
        QTRY_VERIFY(!lastRecord(update).isEmpty());
        QJsonObject u = lastRecord(update);
        QCOMPARE(u.value("uri").toString(), "application://app.korvane.Setup.desktop");
        QCOMPARE(u.value("path").toString(), DBusComforts::launcherPath);
        // Progress travels as a fraction: a quarter is 0.25, not 25.
        QCOMPARE(u.value("progress").toDouble(), 0.25);
        QCOMPARE(u.value("visible").toBool(), true);

        comforts.setLauncherProgress(std::nullopt);
        // No progress is sent as an update that is not visible. The last update had true here, so
        // this passes only once a newer one has arrived.
        QTRY_COMPARE(lastRecord(update).value("visible").toBool(), false);
    }
};

// The guiless main gives the tests an event loop, which the D-Bus replies need, without requiring
// a display.
QTEST_GUILESS_MAIN(TestComfortsDbus)
#include "test_comforts_dbus.moc"
