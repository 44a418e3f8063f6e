#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QObject>

#include <functional>

namespace kvn::dbus {

// The desktop portal, which several of the window's calls go to.
inline const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// Sends a method call and hands the finished call to `done` on the calling thread, never
// blocking: a service that is slow to start (or to answer) never holds the window up. With
// a `context`, nothing is called once it is gone; without one the call runs to its answer
// (or the bus's timeout) on its own. `timeoutMs` bounds the wait below the bus's own.
void callAsync(const QDBusConnection& bus, const QDBusMessage& message, QObject* context,
               std::function<void(const QDBusPendingCall&)> done, int timeoutMs = -1);

}  // namespace kvn::dbus
