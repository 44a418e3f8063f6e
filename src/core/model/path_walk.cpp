#include "core/model/path_walk.h"

#include "core/model/path_text.h"

#include <QFileInfo>

namespace kvn {

QString parentFolder(const QString& path) {
    const QString p = withoutTrailingSlash(path);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return QString();
    if (slash == 0) return QStringLiteral("/");
    return p.left(slash);
}

QString panelStartFolder(const QString& path) {
    if (path.isEmpty()) return QString();
    for (QString p = parentFolder(path); !p.isEmpty(); p = parentFolder(p)) {
        if (QFileInfo(p).isDir()) return p;
        if (p == QLatin1String("/")) break;
    }
    return QString();
}

}  // namespace kvn
