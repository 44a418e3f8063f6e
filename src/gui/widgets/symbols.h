#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace kvn {

// The system symbols the pages name ("checkmark", "clock", "lock.shield", ...), drawn by
// the app itself at a point size and colour. Unknown names give a null pixmap.
// The pixmap is square, about 1.2 times the point size in device-independent pixels (the
// height of a symbol set beside text of that size), scaled by `devicePixelRatio`.
QPixmap symbolPixmap(const QString& name, qreal pointSize, const QColor& color,
                     qreal devicePixelRatio = 1.0);
// Whether a symbol of that name is shipped.
bool hasSymbol(const QString& name);
// Every shipped name.
QStringList symbolNames();

}  // namespace kvn
