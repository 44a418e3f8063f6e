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

}  // namespace kvn
