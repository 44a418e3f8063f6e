#include "gui/app/single_instance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace kvn {

namespace {
// Long enough for a busy bus, short enough that a hung one delays the start only a little.
constexpr int kBusWaitMs = 3000;
constexpr uint kDoNotQueue = 4;
constexpr uint kPrimaryOwner = 1;
constexpr uint kExists = 3;

QString tokenIn(const QVariantMap& platformData) {
    const QString token = platformData.value(QStringLiteral("activation-token")).toString();
    return token.isEmpty() ? platformData.value(QStringLiteral("desktop-startup-id")).toString()
                           : token;
}
}  // namespace

QString SingleInstance::serviceName() { return QStringLiteral("app.korvane.Setup"); }
QString SingleInstance::objectPath() { return QStringLiteral("/app/korvane/Setup"); }

bool SingleInstance::handOver() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    request << serviceName() << kDoNotQueue;
    // The GUI-blocking form keeps the event loop turning while it waits; nothing is shown yet.
    const QDBusMessage answer = bus.call(request, QDBus::BlockWithGui, kBusWaitMs);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) return false;
    const uint result = answer.arguments().first().toUInt();
    if (result == kPrimaryOwner || result != kExists) return false;

    QVariantMap platformData;
    const QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    if (!token.isEmpty()) platformData.insert(QStringLiteral("activation-token"), token);
    const QString startupId = qEnvironmentVariable("DESKTOP_STARTUP_ID");
    if (!startupId.isEmpty()) platformData.insert(QStringLiteral("desktop-startup-id"), startupId);
    QDBusMessage activate = QDBusMessage::createMethodCall(
        serviceName(), objectPath(), QStringLiteral("org.freedesktop.Application"),
        QStringLiteral("Activate"));
    activate << platformData;
    // Without an answer (a launch that is still starting, or stuck) this one opens its own
    // window rather than none.
    return bus.call(activate, QDBus::BlockWithGui, kBusWaitMs).type() == QDBusMessage::ReplyMessage;
}

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        bus.registerObject(objectPath(), this, QDBusConnection::ExportScriptableSlots);
}

void SingleInstance::Activate(const QVariantMap& platformData) {
    emit activated(tokenIn(platformData));
}

void SingleInstance::Open(const QStringList&, const QVariantMap& platformData) {
    emit activated(tokenIn(platformData));
}

void SingleInstance::ActivateAction(const QString&, const QVariantList&,
                                    const QVariantMap& platformData) {
    emit activated(tokenIn(platformData));
}

}  // namespace kvn
