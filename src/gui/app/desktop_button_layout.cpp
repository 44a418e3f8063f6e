#include "gui/app/desktop_button_layout.h"

#include "gui/app/dbus_call.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace kvn {

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.gnome.desktop.wm.preferences");
const QString kKey = QStringLiteral("button-layout");

// Read answers a variant holding the value's variant; SettingChanged sends the value's.
QString textOf(QVariant value) {
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value.userType() == QMetaType::QString ? value.toString() : QString();
}

}  // namespace

DesktopButtonLayout::DesktopButtonLayout(QObject* parent, std::chrono::milliseconds bound)
    : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    bus.connect(dbus::portalService, dbus::portalPath, kInterface, QStringLiteral("SettingChanged"),
                this, SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage message = QDBusMessage::createMethodCall(dbus::portalService, dbus::portalPath,
                                                          kInterface, QStringLiteral("Read"));
    message << kGroup << kKey;
    // Never waited for: the window opens with its own layout and takes the desktop's
    // when it comes; a portal that does not answer in time is not asked again.
    dbus::callAsync(
        bus, message, this,
        [this](const QDBusPendingCall& done) {
            const QDBusMessage reply = done.reply();
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
            const QString text = textOf(reply.arguments().constFirst());
            if (!text.isNull()) emit read(text);
        },
        static_cast<int>(bound.count()));
}

void DesktopButtonLayout::onSettingChanged(const QString& group, const QString& key,
                                           const QDBusVariant& value) {
    if (group != kGroup || key != kKey) return;
    const QString text = textOf(value.variant());
    if (!text.isNull()) emit read(text);
}

}  // namespace kvn
