#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QObject>

#include <functional>

namespace kvn::dbus {

// Sends a method call and hands the finished call to `done` on the calling thread, never
// blocking: a service that is slow to start (or to answer) never holds the window up. With
// a `context`, nothing is called once it is gone; without one the call runs to its answer
// (or the bus's timeout) on its own.
void callAsync(const QDBusConnection& bus, const QDBusMessage& message, QObject* context,
               std::function<void(const QDBusPendingCall&)> done);

}  // namespace kvn::dbus
