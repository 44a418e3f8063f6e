/*
 * Replaces the bar's style sheet so that only a rounded translucent handle shows: the arrow
 * buttons get no height and the track no fill. No rule matches a horizontal bar.
 */
#include "gui/widgets/thin_scroll_bar.h"

#include <QScrollBar>

namespace kvn {

void styleThinScrollBar(QScrollBar* bar) {
    bar->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(255,255,255,90); border-radius: 3px;"
        " min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
}

}  // namespace kvn
