#include "gui/app/dbus_call.h"

#include <QDBusPendingCallWatcher>

namespace kvn::dbus {

void callAsync(const QDBusConnection& bus, const QDBusMessage& message, QObject* context,
               std::function<void(const QDBusPendingCall&)> done, int timeoutMs) {
    // Owned by the context, which takes its unanswered calls with it; else by nobody until
    // its answer comes.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, timeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context ? context : watcher,
                     [watcher, done = std::move(done)](QDBusPendingCallWatcher*) {
                         watcher->deleteLater();
                         done(*watcher);
                     });
}

}  // namespace kvn::dbus
