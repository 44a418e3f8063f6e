#include "gui/app/desktop_button_layout.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace kvn {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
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
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage message =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    message << kGroup << kKey;
    // Never waited for: the window opens with its own layout and takes the desktop's
    // when it comes; a portal that does not answer in time is not asked again.
    auto* watcher =
        new QDBusPendingCallWatcher(bus.asyncCall(message, static_cast<int>(bound.count())), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
        const QString text = textOf(reply.arguments().constFirst());
        if (!text.isNull()) emit read(text);
    });
}

void DesktopButtonLayout::onSettingChanged(const QString& group, const QString& key,
                                           const QDBusVariant& value) {
    if (group != kGroup || key != kKey) return;
    const QString text = textOf(value.variant());
    if (!text.isNull()) emit read(text);
}

}  // namespace kvn
