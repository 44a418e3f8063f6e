/*
 * Draws text on a limited number of lines and cuts its middle when it does not fit. The
 * constructor and setText() derive m_laidOut, a copy of bounded length, from m_text; measuring,
 * painting, the tooltip and the accessible name work from that copy. displayTextFor() decides what
 * a given width shows, and the line count, the painted text and the tooltip all go through it, so
 * the height asked for matches what is drawn.
 */
#include "gui/widgets/elided_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace kvn {

namespace {

// Measuring and painting share this option: with different wrap modes the counted and the painted
// lines would disagree.
QTextOption wrapOption() {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// Lays the text out without drawing it. The result is at least 1, also for empty text, and a width
// of 0 or less is measured as 1.
int wrappedLineCount(const QString& text, const QFont& font, int width) {
    QTextLayout layout(text, font);
    layout.setTextOption(wrapOption());
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        ++lines;
    }
    layout.endLayout();
    return std::max(1, lines);
}

// An odd `keep` gives the head the extra character: 5 kept of "abcdefgh" gives "abc", the ellipsis
// and "gh". The ellipsis comes on top of `keep`.
QString middleCut(const QString& text, int keep) {
    const int head = (keep + 1) / 2;
    const int tail = keep / 2;
    return text.left(head) + QChar(0x2026) + text.right(tail);
}

// More characters than a line of any window can show.
constexpr int kMaxCharsPerLine = 2000;

// With two lines allowed, a text over 4000 characters keeps 2000 at each end.
QString boundedText(const QString& text, int maxLines) {
    const int most = kMaxCharsPerLine * maxLines;
    return text.size() > most ? middleCut(text, most) : text;
}

}  // namespace

ElidedLabel::ElidedLabel(const QString& text, const QFont& font, const QColor& color, int maxLines,
                         QWidget* parent)
    : QWidget(parent), m_text(text), m_color(color), m_maxLines(std::max(1, maxLines)) {
    // Uses the clamped m_maxLines, since the argument may be 0 or negative.
    m_laidOut = boundedText(m_text, m_maxLines);
    setFont(font);
    QSizePolicy policy(QSizePolicy::Preferred,
                       m_maxLines > 1 ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(m_maxLines > 1);
    setSizePolicy(policy);
    setAccessibleName(m_laidOut);
}

void ElidedLabel::setText(const QString& text) {
    if (text == m_text) return;
    m_text = text;
    // Must come before the accessible name and the tooltip, which are both taken from m_laidOut.
    m_laidOut = boundedText(m_text, m_maxLines);
    setAccessibleName(m_laidOut);
    updateToolTip();
    updateGeometry();
    update();
}

void ElidedLabel::setTextDirection(Qt::LayoutDirection direction) {
    m_direction = direction;
    update();
}

void ElidedLabel::setColor(const QColor& color) {
    if (color == m_color) return;
    m_color = color;
    update();
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateToolTip();
}

void ElidedLabel::updateToolTip() {
    QString tip = displayText() == m_laidOut ? QString() : m_laidOut;
    // A tooltip that looks like markup is taken as markup; the text is shown as it is.
    if (Qt::mightBeRichText(tip)) tip = Qt::convertFromPlainText(tip, Qt::WhiteSpaceNormal);
    if (toolTip() != tip) setToolTip(tip);
}

int ElidedLabel::lineCountFor(int width) const {
    if (m_maxLines == 1) return 1;
    return std::min(m_maxLines, wrappedLineCount(displayTextFor(width), font(), width));
}

QString ElidedLabel::displayTextFor(int width) const {
    const QFontMetrics fm(font());
    const QString& text = laidOut();
    if (m_maxLines == 1) return fm.elidedText(text, Qt::ElideMiddle, std::max(0, width));
    if (wrappedLineCount(text, font(), width) <= m_maxLines) return text;
    // The longest middle cut that still fits the allowed lines.
    int lo = 0, hi = int(text.size()) - 1;
    while (lo < hi) {
        // Rounded up so that `lo = mid` makes progress: with lo 3 and hi 4, rounding down would
        // give 3 again and the loop would not end.
        const int mid = (lo + hi + 1) / 2;
        if (wrappedLineCount(middleCut(text, mid), font(), width) <= m_maxLines)
            lo = mid;
        else
            hi = mid - 1;
    }
    return middleCut(text, lo);
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics fm(font());
    int w = fm.horizontalAdvance(laidOut());
    // The height below is worked out for this capped width, so the two halves of the hint belong
    // together.
    if (m_maxLines > 1) w = std::min(w, 420);
    return {w, heightForWidth(w)};
}

QSize ElidedLabel::minimumSizeHint() const {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(QStringLiteral("M\u2026M")), fm.height()};
}

int ElidedLabel::heightForWidth(int width) const {
    const QFontMetrics fm(font());
    if (m_maxLines == 1) return fm.height();
    const int lines = lineCountFor(width);
    // The first line takes the font's height and each further one a line spacing: with 16 and 18,
    // three lines need 52.
    return fm.height() + (lines - 1) * fm.lineSpacing();
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(m_color);
    p.setFont(font());
    const QString shown = displayText();
    // The start of the layout, in absolute terms: the text's own direction may differ.
    const Qt::Alignment start = isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft;
    if (m_maxLines == 1) {
        int flags = int(start | Qt::AlignAbsolute | Qt::AlignVCenter);
        if (m_direction == Qt::LeftToRight) flags |= Qt::TextForceLeftToRight;
        if (m_direction == Qt::RightToLeft) flags |= Qt::TextForceRightToLeft;
        p.drawText(rect(), flags, shown);
        return;
    }
    QTextLayout layout(shown, font());
    QTextOption option = wrapOption();
    option.setAlignment(start | Qt::AlignAbsolute);
    // Left on auto, the direction comes from the widget's layout, not from the characters of the
    // text.
    option.setTextDirection(m_direction == Qt::LayoutDirectionAuto ? layoutDirection()
                                                                   : m_direction);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width());
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    layout.draw(&p, QPointF(0, 0));
}

}  // namespace kvn
