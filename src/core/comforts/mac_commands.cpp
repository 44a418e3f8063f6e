/*
 * Builds the arguments and script text for the macOS helper tools without running anything.
 */
#include "core/comforts/mac_commands.h"

namespace kvn::mac {

QStringList caffeinateArguments(qint64 toolPid) {
    QStringList args{QStringLiteral("-i")};
    if (toolPid > 0) args << QStringLiteral("-w") << QString::number(toolPid);
    return args;
}

QString appleScriptString(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\') out += QLatin1Char('\\');
        if (c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029))
            out += QLatin1Char(' ');
        else
            out += c;
    }
    out += QLatin1Char('"');
    return out;
}

QString notificationScript(const QString& title, const QString& body) {
    // Both texts go into one arg call, which fills the places in a single pass; with chained calls
    // a "%2" inside the body would be replaced by the title.
    return QStringLiteral("display notification %1 with title %2")
        .arg(appleScriptString(body), appleScriptString(title));
}

}  // namespace kvn::mac
