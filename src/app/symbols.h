#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

namespace kvn {

// The system symbols the pages name ("checkmark", "clock", "lock.shield", ...), drawn from
// icons shipped inside the app, at a point size and colour. Unknown names give a null pixmap.
QPixmap symbolPixmap(const QString& name, qreal pointSize, const QColor& color,
                     qreal devicePixelRatio = 1.0);
// Whether a symbol of that name is shipped.
bool hasSymbol(const QString& name);

}  // namespace kvn
