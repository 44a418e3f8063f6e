#include "app/symbols.h"

// Placeholder: the real symbol set lands with the window frame.
namespace kvn {

QPixmap symbolPixmap(const QString&, qreal, const QColor&, qreal) { return {}; }
bool hasSymbol(const QString&) { return false; }

}  // namespace kvn
