#pragma once

#include "core/comforts/desktop_comforts.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QSet>

namespace kvn {

// Linux: the desktop portal's Inhibit on the session bus (else logind's on the system
// bus), notifications over the session bus, and the launcher-entry signal. Every call is
// asynchronous; replies that come after the state moved on are undone at once.
class DBusComforts : public DesktopComforts {
    Q_OBJECT
public:
    // The launcher entry the signal names, and the object path it comes from.
    static constexpr auto appUri = "application://app.korvane.Setup.desktop";
    static constexpr auto launcherPath = "/app/korvane/Setup/LauncherEntry";

    // Tests give a private bus for both; the app gives the session and system buses.
    DBusComforts(const QDBusConnection& session, const QDBusConnection& system,
                 QObject* parent = nullptr);
    ~DBusComforts() override;

    void keepAwake(const QString& reason, qint64 toolPid) override;
    void releaseAwake() override;
    void notify(const QString& title, const QString& body) override;
    void setLauncherProgress(std::optional<double> progress) override;

    // Whether a hold is taken right now (the reply has come), for tests.
    bool holdsAwake() const { return !m_portalRequest.isEmpty() || m_logindFd.isValid(); }
    // Whether a notification id is one of ours (its reply has come), for tests.
    bool ownsNotification(uint id) const { return m_notificationIds.contains(id); }

private slots:
    void onActionInvoked(uint id, const QString& actionKey);
    void onActivationToken(uint id, const QString& token);

private:
    void inhibitWithLogind(quint64 generation);
    void closePortalRequest(const QString& path);

    QDBusConnection m_session;
    QDBusConnection m_system;
    QString m_reason;
    bool m_wantAwake = false;
    quint64 m_generation = 0;  // moves on at every keepAwake and releaseAwake
    QString m_portalRequest;
    QDBusUnixFileDescriptor m_logindFd;
    QSet<uint> m_notificationIds;
    uint m_lastNotificationId = 0;
};

}  // namespace kvn
