/*
 * Measures and paints a check box whose label wraps beside the indicator. The size methods and
 * paintEvent() share textRect(), so the height given to a layout is the height the text is drawn
 * in. Geometry is worked out left to right from the style's metrics and mirrored only when
 * painting.
 */
#include "gui/widgets/wrap_check_box.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <climits>

namespace kvn {

WrapCheckBox::WrapCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int WrapCheckBox::indicatorSize() const {
    return style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
}

int WrapCheckBox::textStart() const {
    return indicatorSize() + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, this);
}

QRect WrapCheckBox::textRect(int width) const {
    const QFontMetrics fm(font());
    // At least 1, so a width smaller than the box and its gap gives no empty or negative
    // rectangle.
    const int textWidth = std::max(1, width - textStart());
    const QRect bounds = fm.boundingRect(QRect(0, 0, textWidth, INT_MAX), Qt::TextWordWrap, text());
    // The first line's middle level with the box's.
    const int top = std::max(0, (indicatorSize() - fm.height()) / 2);
    return QRect(textStart(), top, textWidth, bounds.height());
}

int WrapCheckBox::heightForWidth(int width) const {
    // QRect::bottom() is top + height - 1, hence the + 1. With a 20 px box and 16 px lines the
    // text starts at 2: one line ends at 18, so the box's 20 wins; two lines give 34.
    return std::max(indicatorSize(), textRect(width).bottom() + 1);
}

QSize WrapCheckBox::sizeHint() const {
    const int width = textStart() + fontMetrics().horizontalAdvance(text()) + 1;
    return {width, heightForWidth(width)};
}

QSize WrapCheckBox::minimumSizeHint() const {
    const int width = textStart() + fontMetrics().averageCharWidth() * 12;
    return {width, indicatorSize()};
}

void WrapCheckBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect box(0, 0, indicatorSize(), indicatorSize());
    option.rect = QStyle::visualRect(layoutDirection(), rect(), box);
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &p, this);
    p.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.setFont(font());
    const QRect area = QStyle::visualRect(layoutDirection(), rect(), textRect(width()));
    // The text in its own direction (an English sentence keeps its full stop at its end in a
    // right-to-left layout), lined up on the side where the layout starts.
    const QString text = QCheckBox::text();
    p.setLayoutDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    // AlignAbsolute stops drawText() from swapping left and right for the painter's direction,
    // which follows the text and not the widget.
    const Qt::Alignment side =
        Qt::AlignAbsolute | (isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft);
    p.drawText(area, Qt::TextWordWrap | side, text);
}

bool WrapCheckBox::hitButton(const QPoint& pos) const { return rect().contains(pos); }

}  // namespace kvn
