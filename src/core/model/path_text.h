#pragma once

#include <QLatin1Char>
#include <QString>

namespace kvn {

// Path text as shown and compared: no trailing slash, except for the root folder itself
// ("/" stays "/", "a//" becomes "a", "" stays "").
inline QString withoutTrailingSlash(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

// The built app in a build folder, a path-component join: one slash between the two, none
// doubled.
inline QString appPathIn(const QString& folder) {
    if (folder.isEmpty()) return QStringLiteral("Korvane.app");
    const QString base = withoutTrailingSlash(folder);
    if (base == QLatin1String("/")) return QStringLiteral("/Korvane.app");
    return base + QStringLiteral("/Korvane.app");
}

}  // namespace kvn
