/*
 * Shows one named symbol, rendered anew at each paint for the current pixel ratio and centred in a
 * fixed-size frame.
 */
#include "gui/widgets/symbol_view.h"

#include "gui/widgets/symbols.h"
#include "gui/widgets/theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

namespace kvn {

SymbolView::SymbolView(const QString& name, qreal pointSize, const QColor& color, int frameWidth,
                       QWidget* parent)
    : QWidget(parent),
      m_name(name),
      m_pointSize(pointSize),
      m_color(color),
      m_frameWidth(frameWidth) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(name);
}

void SymbolView::setSymbol(const QString& name, const QColor& color) {
    if (name == m_name && color == m_color) return;
    m_name = name;
    m_color = color;
    setAccessibleName(name);
    // The size hint depends on point size and frame width, not on the symbol, so a repaint is
    // enough.
    update();
}

QSize SymbolView::sizeHint() const {
    const int h = QFontMetrics(Theme::system(m_pointSize)).height();
    // A frame width of zero or less gives a square frame.
    return {m_frameWidth > 0 ? m_frameWidth : h, h};
}

void SymbolView::paintEvent(QPaintEvent*) {
    const QPixmap pm = symbolPixmap(m_name, m_pointSize, m_color, devicePixelRatioF());
    if (pm.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Centring needs widget coordinates: 38 device pixels at ratio 2 count as 19.
    const QSizeF size = pm.deviceIndependentSize();
    p.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), pm);
}

}  // namespace kvn
