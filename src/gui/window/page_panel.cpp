/*
 * Fills the widget's whole area with one antialiased rounded shape in the theme's panel colour, at
 * whatever size the widget has.
 */
#include "gui/window/page_panel.h"

#include "gui/widgets/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace kvn {

PagePanel::PagePanel(QWidget* parent) : QWidget(parent) {}

void PagePanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 16, 16);
    p.fillPath(path, Theme::panel());
}

}  // namespace kvn
