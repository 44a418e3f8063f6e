/*
 * Keeps the machine awake, posts notifications and shows launcher progress over D-Bus, without
 * waiting for answers. A hold is asked of the portal first, and of logind when the portal replies
 * with an error; each request remembers the m_generation it was made under, so its reply can tell
 * whether that hold is still wanted. Ids collected from Notify's replies decide which of the
 * notification signals on the session bus are acted on.
 */
#include "gui/app/dbus_comforts.h"

#include "gui/app/dbus_call.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace kvn {

namespace {

// Doubles as the interface name: Notify passes it in both roles, the signal connections only as
// the interface.
const QString notificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");

// Bits of the portal's flags argument, combined in keepAwake: 4 | 8 = 12 asks for both in one
// request.
constexpr uint inhibitSuspend = 4;
constexpr uint inhibitIdle = 8;

}  // namespace

std::unique_ptr<DesktopComforts> makeDesktopComforts(QObject* parent) {
    return std::make_unique<DBusComforts>(QDBusConnection::sessionBus(),
                                          QDBusConnection::systemBus(), parent);
}

DBusComforts::DBusComforts(const QDBusConnection& session, const QDBusConnection& system,
                           QObject* parent)
    : DesktopComforts(parent), m_session(session), m_system(system) {
    // Any sender: the name's owner may change while we run (a restarted server).
    m_session.connect(QString(), notificationsPath, notificationsService,
                      QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
    // The server's permission for the window to take the focus, sent just before the action.
    m_session.connect(QString(), notificationsPath, notificationsService,
                      QStringLiteral("ActivationToken"), this,
                      SLOT(onActivationToken(uint, QString)));
}

DBusComforts::~DBusComforts() { releaseAwake(); }

// While a hold is wanted a further call does nothing, so the first reason stands until
// releaseAwake. The process id is not used here.
void DBusComforts::keepAwake(const QString& reason, qint64) {
    if (m_wantAwake) return;
    m_wantAwake = true;
    m_reason = reason;
    // With keepAwake, releaseAwake, keepAwake the count goes 1, 2, 3: the first reply still
    // carries 1 and is undone, though m_wantAwake is true again by then.
    const quint64 generation = ++m_generation;
    QDBusMessage call = QDBusMessage::createMethodCall(
        dbus::portalService, dbus::portalPath, QStringLiteral("org.freedesktop.portal.Inhibit"),
        QStringLiteral("Inhibit"));
    call << QString() << uint(inhibitSuspend | inhibitIdle)
         << QVariantMap{{QStringLiteral("reason"), reason}};
    dbus::callAsync(m_session, call, this, [this, generation](const QDBusPendingCall& done) {
        const QDBusPendingReply<QDBusObjectPath> reply = done;
        if (reply.isError()) {
            // A stale failure must not go on to logind: it would take a hold nobody wants, or a
            // second one under a later call's m_reason.
            if (generation == m_generation) inhibitWithLogind(generation);
            return;
        }
        const QString request = reply.value().path();
        if (generation != m_generation) {
            closePortalRequest(request);  // released while the request was on its way
            return;
        }
        m_portalRequest = request;
    });
}

// Takes over the generation of the keepAwake that failed at the portal instead of counting anew,
// so a releaseAwake during either call makes the reply stale.
void DBusComforts::inhibitWithLogind(quint64 generation) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep:idle") << QStringLiteral("Korvane Setup") << m_reason
         << QStringLiteral("block");
    dbus::callAsync(m_system, call, this, [this, generation](const QDBusPendingCall& done) {
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = done;
        // Nothing more to try: the build runs without the hold. A late descriptor is
        // dropped here, which closes it.
        if (reply.isError() || generation != m_generation) return;
        // logind's lock lasts while its descriptor is open, so this copy has to outlive the reply.
        m_logindFd = reply.value();
    });
}

void DBusComforts::closePortalRequest(const QString& path) {
    const QDBusMessage close = QDBusMessage::createMethodCall(
        dbus::portalService, path, QStringLiteral("org.freedesktop.portal.Request"),
        QStringLiteral("Close"));
    // callAsync calls its callback unconditionally, and an empty std::function would throw, hence
    // a lambda that does nothing.
    dbus::callAsync(m_session, close, this, [](const QDBusPendingCall&) {});
}

void DBusComforts::releaseAwake() {
    if (!m_wantAwake) return;
    m_wantAwake = false;
    // When no reply has come yet there is nothing below to close; the new count alone makes the
    // late reply drop its hold.
    ++m_generation;
    if (!m_portalRequest.isEmpty()) closePortalRequest(m_portalRequest);
    m_portalRequest.clear();
    m_logindFd = QDBusUnixFileDescriptor();  // the last copy closes the descriptor
}

void DBusComforts::notify(const QString& title, const QString& body) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        notificationsService, notificationsPath, notificationsService, QStringLiteral("Notify"));
    // A first id of 0 asks for a new notification; later calls pass the last id, so the server
    // replaces that one instead of stacking another. The "default" key is the one onActionInvoked
    // compares against, and -1 leaves the expiry to the server.
    call << QStringLiteral("Korvane Setup") << m_lastNotificationId
         << QStringLiteral("app.korvane.Setup") << title << body
         << QStringList{QStringLiteral("default"), tr("Show")}
         << QVariantMap{{QStringLiteral("desktop-entry"), QStringLiteral("app.korvane.Setup")}}
         << int(-1);
    dbus::callAsync(m_session, call, this, [this](const QDBusPendingCall& done) {
        const QDBusPendingReply<uint> reply = done;
        if (reply.isError()) return;
        m_lastNotificationId = reply.value();
        // Earlier ids stay in the set, so an action on an older notification still counts as ours.
        m_notificationIds.insert(reply.value());
    });
}

void DBusComforts::onActivationToken(uint id, const QString& token) {
    // Where Qt's Wayland activation looks for it; the window's activation consumes it.
    if (m_notificationIds.contains(id) && !token.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
}

void DBusComforts::onActionInvoked(uint id, const QString& actionKey) {
    // Other applications' notifications share the signal; only ours bring us forward.
    if (actionKey == QLatin1String("default") && m_notificationIds.contains(id)) emit activated();
}

// No value sends 0.0 with progress-visible false, which hides the bar; 0.5 sends 0.5 with true. A
// signal has no reply, so it is sent directly rather than through callAsync.
void DBusComforts::setLauncherProgress(std::optional<double> progress) {
    QDBusMessage update = QDBusMessage::createSignal(
        QString::fromLatin1(launcherPath), QStringLiteral("com.canonical.Unity.LauncherEntry"),
        QStringLiteral("Update"));
    update << QString::fromLatin1(appUri)
           << QVariantMap{{QStringLiteral("progress"), progress.value_or(0.0)},
                          {QStringLiteral("progress-visible"), progress.has_value()}};
    m_session.send(update);
}

}  // namespace kvn
