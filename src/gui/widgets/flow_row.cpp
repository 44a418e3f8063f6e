/*
 * Places items side by side at their size hints and starts a new line when the next one would pass
 * the right edge. heightForWidth() and setGeometry() both run arrange(), the first only to
 * measure, so the height promised to the parent comes from the same line breaks as the placement.
 * The layout owns its items until takeAt() hands one out.
 */
#include "gui/widgets/flow_row.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace kvn {

FlowRow::FlowRow(int spacing, QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(spacing);
}

// takeAt(0) returns null once the list is empty, which ends the loop. Deleting a widget's item
// does not delete the widget.
FlowRow::~FlowRow() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowRow::addItem(QLayoutItem* item) { m_items.append(item); }

QLayoutItem* FlowRow::takeAt(int index) {
    if (index < 0 || index >= m_items.size()) return nullptr;
    return m_items.takeAt(index);
}

int FlowRow::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowRow::minimumSize() const {
    // The widest item: anything narrower than that would cut it.
    QSize size;
    for (const QLayoutItem* item : m_items)
        if (!item->isEmpty()) size = size.expandedTo(item->sizeHint());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowRow::sizeHint() const {
    // All on one line.
    int width = 0, height = 0, shown = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty()) continue;
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
        ++shown;
    }
    const QMargins m = contentsMargins();
    // Gaps lie between shown items only: three items have two gaps, and the max() keeps an empty
    // row from counting -1.
    return {width + std::max(0, shown - 1) * spacing() + m.left() + m.right(),
            height + m.top() + m.bottom()};
}

void FlowRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Lines are collected first and placed afterwards, because an item can be centred vertically only
// once the height of its whole line is known.
int FlowRow::arrange(const QRect& rect, bool place) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    const QWidget* owner = parentWidget();
    const Qt::LayoutDirection direction = owner ? owner->layoutDirection() : Qt::LeftToRight;
    // Each line's items with their sizes; a line's items share its middle.
    struct Line {
        QList<QPair<QLayoutItem*, QSize>> items;
        int height = 0;
    };
    QList<Line> lines(1);
    int x = area.x();
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) continue;
        QSize size = item->sizeHint();
        size.setWidth(std::min(size.width(), std::max(1, area.width())));
        // QRect::right() is x + width - 1, hence the + 1. In an area 100 wide with items of 40 and
        // spacing 10, the second item ends at 90 and stays, while the third would end at 140 and
        // wraps. An item at the start of a line is never moved on.
        if (x > area.x() && x + size.width() > area.right() + 1) {
            lines.append(Line());
            x = area.x();
        }
        lines.last().items.append({item, size});
        lines.last().height = std::max(lines.last().height, size.height());
        x += size.width() + spacing();
    }
    int y = area.y();
    for (const Line& line : std::as_const(lines)) {
        x = area.x();
        for (const auto& [item, size] : line.items) {
            if (place) {
                const QRect at(QPoint(x, y + (line.height - size.height()) / 2), size);
                // x is counted from the left in either direction; visualRect() mirrors the result
                // for right-to-left layouts.
                item->setGeometry(QStyle::visualRect(direction, area, at));
            }
            x += size.width() + spacing();
        }
        y += line.height + spacing();
    }
    // The loop adds a spacing after the last line too, which is taken off here. Without shown
    // items this gives 0.
    const int used = y - spacing() - area.y();
    const QMargins m = contentsMargins();
    return m.top() + std::max(0, used) + m.bottom();
}

}  // namespace kvn
