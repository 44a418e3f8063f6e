#include "gui/app/portal_chooser.h"

#include "gui/app/dbus_call.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>
#include <QWidget>

namespace {

// The portal's filter: a name and its patterns, each a kind (0 a glob, 1 a MIME type) and
// its text: (sa(us)).
struct PortalPattern {
    uint kind = 0;
    QString text;
};
struct PortalFilter {
    QString name;
    QList<PortalPattern> patterns;
};

QDBusArgument& operator<<(QDBusArgument& out, const PortalPattern& pattern) {
    out.beginStructure();
    out << pattern.kind << pattern.text;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, PortalPattern& pattern) {
    in.beginStructure();
    in >> pattern.kind >> pattern.text;
    in.endStructure();
    return in;
}
QDBusArgument& operator<<(QDBusArgument& out, const PortalFilter& filter) {
    out.beginStructure();
    out << filter.name << filter.patterns;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, PortalFilter& filter) {
    in.beginStructure();
    in >> filter.name >> filter.patterns;
    in.endStructure();
    return in;
}

}  // namespace

Q_DECLARE_METATYPE(PortalPattern)
Q_DECLARE_METATYPE(PortalFilter)

namespace kvn {

namespace {

const QString& kService = dbus::portalService;
const QString& kPath = dbus::portalPath;
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// "Game dumps (*.nsp *.xci)" → the name and its globs; a filter without parentheses is all
// globs, named by itself.
PortalFilter portalFilter(const QString& nameFilter) {
    static const QRegularExpression withPatterns(QStringLiteral("^(.*)\\(([^()]*)\\)\\s*$"));
    const QRegularExpressionMatch match = withPatterns.match(nameFilter);
    PortalFilter filter;
    const QString globs = match.hasMatch() ? match.captured(2) : nameFilter;
    filter.name = match.hasMatch() ? match.captured(1).trimmed() : nameFilter.trimmed();
    for (const QString& glob : globs.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        filter.patterns.append({0, glob});
    if (filter.name.isEmpty()) filter.name = globs.trimmed();
    return filter;
}

// The parent window as the portal names it: the X11 window's id, in hexadecimal; nothing on
// Wayland, where a handle would have to be exported through a protocol Qt keeps to itself.
QString parentWindowId(QWidget* window) {
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb")) return {};
    return QStringLiteral("x11:%1").arg(window->window()->winId(), 0, 16);
}

// The request object the portal makes for a call: its path is known before the call, so
// that its answer can be listened for before it can come.
QString requestPath(const QDBusConnection& bus, const QString& token) {
    QString sender = bus.baseService().mid(1);  // ":1.42" → "1_42"
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

// While the desktop's chooser is open the window takes no input, as under a modal dialog;
// it still repaints.
class InputHold : public QObject {
public:
    InputHold() { qApp->installEventFilter(this); }
    ~InputHold() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType() && !watched->isWindowType()) return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd: return true;
        default: return false;
        }
    }
};

}  // namespace

PortalChooser::PortalChooser(std::chrono::milliseconds answerBound) : m_answerBound(answerBound) {
    static const bool registered = [] {
        qDBusRegisterMetaType<PortalPattern>();
        qDBusRegisterMetaType<QList<PortalPattern>>();
        qDBusRegisterMetaType<PortalFilter>();
        qDBusRegisterMetaType<QList<PortalFilter>>();
        return true;
    }();
    Q_UNUSED(registered);
}

PortalChooser::Outcome PortalChooser::choose(QWidget* window, const QString& title, bool directory,
                                             const QString& startFolder,
                                             const QStringList& nameFilters) {
    m_path.clear();
    m_answered = false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return Outcome::unavailable;

    const QString token =
        QStringLiteral("kvn") + QUuid::createUuid().toString(QUuid::Id128).left(16);
    QString handle = requestPath(bus, token);
    bus.connect(kService, handle, kRequest, QStringLiteral("Response"), this,
                SLOT(onResponse(uint, QVariantMap)));

    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("modal"), true);
    options.insert(QStringLiteral("multiple"), false);
    if (directory) options.insert(QStringLiteral("directory"), true);
    if (!directory && !nameFilters.isEmpty()) {
        QList<PortalFilter> filters;
        for (const QString& f : nameFilters) filters.append(portalFilter(f));
        options.insert(QStringLiteral("filters"), QVariant::fromValue(filters));
        options.insert(QStringLiteral("current_filter"), QVariant::fromValue(filters.first()));
    }
    // A folder is a byte string ending in a zero, as the file system names it.
    if (!startFolder.isEmpty())
        options.insert(QStringLiteral("current_folder"),
                       QByteArray(QFile::encodeName(startFolder)).append('\0'));

    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.portal.FileChooser"),
        QStringLiteral("OpenFile"));
    call << parentWindowId(window) << title << options;

    QEventLoop loop;
    bool failed = false;
    // The first answer is bounded; an error, or none in time, leaves the choice to the
    // caller's dialog. Its handler uses this call's locals: it must not outlive them.
    QObject callScope;
    dbus::callAsync(
        bus, call, &callScope,
        [&](const QDBusPendingCall& done) {
            const QDBusMessage reply = done.reply();
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                failed = true;
                loop.quit();
                return;
            }
            const QString given = reply.arguments().constFirst().value<QDBusObjectPath>().path();
            if (!given.isEmpty() && given != handle) {
                // An older portal picks its own path.
                bus.disconnect(kService, handle, kRequest, QStringLiteral("Response"), this,
                               SLOT(onResponse(uint, QVariantMap)));
                handle = given;
                bus.connect(kService, handle, kRequest, QStringLiteral("Response"), this,
                            SLOT(onResponse(uint, QVariantMap)));
            }
        },
        int(m_answerBound.count()));
    // A portal that goes away while the user chooses will not answer.
    QDBusServiceWatcher gone(kService, bus, QDBusServiceWatcher::WatchForUnregistration);
    connect(&gone, &QDBusServiceWatcher::serviceUnregistered, &loop, [&] {
        failed = true;
        loop.quit();
    });
    {
        const InputHold hold;
        m_loop = &loop;
        loop.exec();
        m_loop = nullptr;
    }
    bus.disconnect(kService, handle, kRequest, QStringLiteral("Response"), this,
                   SLOT(onResponse(uint, QVariantMap)));
    if (!m_answered) {
        // Quitting, or the portal failed: its chooser, if any, is closed.
        bus.asyncCall(
            QDBusMessage::createMethodCall(kService, handle, kRequest, QStringLiteral("Close")));
        return failed ? Outcome::unavailable : Outcome::cancelled;
    }
    if (m_response == 1) return Outcome::cancelled;
    if (m_response != 0) return Outcome::unavailable;
    const QStringList uris = m_results.value(QStringLiteral("uris")).toStringList();
    const QUrl url = uris.isEmpty() ? QUrl() : QUrl(uris.first());
    if (!url.isLocalFile()) return Outcome::unavailable;
    m_path = url.toLocalFile();
    return Outcome::chosen;
}

void PortalChooser::onResponse(uint response, const QVariantMap& results) {
    m_answered = true;
    m_response = response;
    m_results = results;
    if (m_loop) m_loop->quit();
}

}  // namespace kvn
