/*
 * Provides the small widgets pages are put together from, most of them painting themselves from a
 * few stored values. WrapLabel remembers heights per width and forgets them when any property in
 * its key changes. ElidedLabel takes what it measures, paints and offers as a tooltip from
 * displayTextFor(), so these agree at each width. Spinner's timer only advances an angle and
 * requests a repaint, and it runs between the show and hide events.
 */
#include "gui/widgets/page_parts.h"

#include "gui/widgets/symbols.h"
#include "gui/widgets/theme.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>

#include <cmath>

namespace kvn {

const char* const kRevealWhenShownProperty = "kvnRevealWhenShown";

// Only marks the widget with a dynamic property; nothing is scrolled or shown at this point.
void revealWhenShown(QWidget* widget) { widget->setProperty(kRevealWhenShownProperty, true); }

// Setting the add and sub lines to zero height removes the arrow buttons, and the minimum handle
// height keeps the handle large enough to grab in very long content. The rules name only vertical
// bars.
void styleThinScrollBar(QScrollBar* bar) {
    bar->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(255,255,255,90); border-radius: 3px;"
        " min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
}

WrapLabel::WrapLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

// Collects the properties that cached heights depend on. Comparing them at each query means that
// no setter has to clear the cache; a further property that affects the height would have to be
// added here.
WrapLabel::Key WrapLabel::currentKey() const {
    return {text(),        font(),           contentsMargins(), margin(),
            indent(),      int(alignment()), wordWrap(),        frameWidth(),
            minimumSize(), textFormat(),     layoutDirection()};
}

// Answers from a small cache, since laying out wrapped text is costly and layouts tend to ask for
// the same widths repeatedly. The cache is updated inside a const method, so its members have to
// be mutable.
int WrapLabel::heightForWidth(int width) const {
    Key key = currentKey();
    // The stored heights hold for one key only, so a changed text or font drops all of them.
    if (!(key == m_key)) {
        m_key = std::move(key);
        m_used = m_next = 0;
    }
    for (int i = 0; i < m_used; ++i)
        if (m_widths[i] == width) return m_heights[i];
    const int height = QLabel::heightForWidth(width);
    m_widths[m_next] = width;
    m_heights[m_next] = height;
    // The slots are used in turn: once they are full, the oldest entry is overwritten. m_used
    // stops at kSlots, so the search above reads only slots that have been filled.
    m_next = (m_next + 1) % kSlots;
    m_used = qMin(m_used + 1, kSlots);
    return height;
}

bool WrapLabel::event(QEvent* event) {
    // The cache is emptied before QLabel handles the event, so a height asked for during that
    // handling is measured anew.
    switch (event->type()) {
    // Changes that alter the metrics without changing the key.
    case QEvent::StyleChange:
    case QEvent::ScreenChangeInternal: m_used = m_next = 0; break;
    default: break;
    }
    return QLabel::event(event);
}

QLabel* makeLabel(const QString& text, const QFont& font, const QColor& color, bool wrap,
                  QWidget* parent) {
    auto* label = wrap ? new WrapLabel(text, parent) : new QLabel(text, parent);
    // Without this, QLabel guesses the format, and text that looks like markup would be rendered
    // as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(wrap);
    // This is a copy; the colour takes effect only when the palette is set back on the label.
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    if (wrap) {
        // A wrapping label takes the width it is given and grows in height to fit.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // The new policy replaces the label's own, so it has to carry this flag itself, or layouts
        // would not ask for heightForWidth().
        policy.setHeightForWidth(true);
        label->setSizePolicy(policy);
    }
    return label;
}

// --- ElidedLabel -------------------------------------------------------------------------

namespace {

// Used for both counting and painting, so lines break at the same places in each. A word wider
// than the line is broken inside.
QTextOption wrapOption() {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

int wrappedLineCount(const QString& text, const QFont& font, int width) {
    QTextLayout layout(text, font);
    layout.setTextOption(wrapOption());
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides how much text the line takes, so it must be set before the next line
        // is created.
        line.setLineWidth(std::max(1, width));
        ++lines;
    }
    layout.endLayout();
    return std::max(1, lines);
}

// With `keep` 7 the result is the first 4 characters, the ellipsis and the last 3, 8 in all.
QString middleCut(const QString& text, int keep) {
    const int head = (keep + 1) / 2;
    const int tail = keep / 2;
    return text.left(head) + QChar(0x2026) + text.right(tail);
}

}  // namespace

ElidedLabel::ElidedLabel(const QString& text, const QFont& font, const QColor& color, int maxLines,
                         QWidget* parent)
    : QWidget(parent), m_text(text), m_color(color), m_maxLines(std::max(1, maxLines)) {
    setFont(font);
    QSizePolicy policy(QSizePolicy::Preferred,
                       m_maxLines > 1 ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(m_maxLines > 1);
    setSizePolicy(policy);
    setAccessibleName(text);
}

void ElidedLabel::setText(const QString& text) {
    if (text == m_text) return;
    m_text = text;
    setAccessibleName(text);
    // Compares against m_text, so it has to run after the new text is stored.
    updateToolTip();
    // Has the layout ask for the size hints again; a repaint alone would leave the label at its
    // old size.
    updateGeometry();
    update();
}

void ElidedLabel::setColor(const QColor& color) {
    if (color == m_color) return;
    m_color = color;
    update();
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The width decides whether the text is cut, so each resize may add or remove the tooltip.
    updateToolTip();
}

void ElidedLabel::updateToolTip() {
    // An empty tip clears the tooltip once the whole text fits again.
    const QString tip = displayText() == m_text ? QString() : m_text;
    if (toolTip() != tip) setToolTip(tip);
}

int ElidedLabel::lineCountFor(int width) const {
    if (m_maxLines == 1) return 1;
    // Counts the lines of the text as already cut, not of the full text.
    return std::min(m_maxLines, wrappedLineCount(displayTextFor(width), font(), width));
}

QString ElidedLabel::displayTextFor(int width) const {
    const QFontMetrics fm(font());
    if (m_maxLines == 1) return fm.elidedText(m_text, Qt::ElideMiddle, std::max(0, width));
    if (wrappedLineCount(m_text, font(), width) <= m_maxLines) return m_text;
    // The longest middle cut that still fits the allowed lines.
    int lo = 0, hi = int(m_text.size()) - 1;
    // Searches for the number of characters to keep; the full text has already failed, so the
    // range ends one below its length. For 10 characters of which 6 fit, the range goes from 0-9
    // to 5-9 (5 fits), to 5-6 (7 does not) and to 6 (6 fits).
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (wrappedLineCount(middleCut(m_text, mid), font(), width) <= m_maxLines)
            lo = mid;
        else
            hi = mid - 1;
    }
    // When not even one character fits, lo is 0 and the ellipsis stands alone.
    return middleCut(m_text, lo);
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics fm(font());
    int w = fm.horizontalAdvance(m_text);
    if (m_maxLines > 1) w = std::min(w, 420);
    return {w, heightForWidth(w)};
}

QSize ElidedLabel::minimumSizeHint() const {
    // Room for one wide letter on each side of the ellipsis; the label can shrink this far because
    // its text is shortened to fit.
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(QStringLiteral("M\u2026M")), fm.height()};
}

int ElidedLabel::heightForWidth(int width) const {
    const QFontMetrics fm(font());
    if (m_maxLines == 1) return fm.height();
    const int lines = lineCountFor(width);
    return fm.height() + (lines - 1) * fm.lineSpacing();
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(m_color);
    p.setFont(font());
    const QString shown = displayText();
    if (m_maxLines == 1) {
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
        return;
    }
    QTextLayout layout(shown, font());
    layout.setTextOption(wrapOption());
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width());
        // The layout does not stack lines by itself: without a position each would be drawn at the
        // top.
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    layout.draw(&p, QPointF(0, 0));
}

// --- Spinner -----------------------------------------------------------------------------

Spinner::Spinner(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees at 80 ms make a turn of 960 ms. The modulo takes 330 back to
        // 0.
        m_angle = (m_angle + 30) % 360;
        update();
    });
    setAccessibleName(QStringLiteral("Progress"));
}

bool Spinner::isAnimating() const { return m_timer->isActive(); }

// Tying the timer to visibility spares a hidden spinner its wake-ups and repaints.
void Spinner::showEvent(QShowEvent*) { m_timer->start(); }
void Spinner::hideEvent(QHideEvent*) { m_timer->stop(); }

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    // The largest centred square, inset by 1.5 so that the 2-wide pen stays inside the widget. At
    // 20 by 16 the box starts at (3.5, 1.5) and is 13 wide.
    const QRectF box((width() - side) / 2 + 1.5, (height() - side) / 2 + 1.5, side - 3, side - 3);
    p.setPen(QPen(Theme::white(0.18), 2));
    p.drawEllipse(box);
    p.setPen(QPen(Theme::white(0.85), 2, Qt::SolidLine, Qt::RoundCap));
    // Qt measures arcs in sixteenths of a degree, anticlockwise from three o'clock. The negated
    // start makes the arc turn clockwise as m_angle grows: 30 degrees gives -480, with a constant
    // span of 1600.
    p.drawArc(box, -m_angle * 16, 100 * 16);
}

// --- SymbolView --------------------------------------------------------------------------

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
    // A repaint is enough: the size hint depends on the point size and the frame width, which do
    // not change here.
    update();
}

QSize SymbolView::sizeHint() const {
    const int h = QFontMetrics(Theme::system(m_pointSize)).height();
    // A frame width of 0 or less means none was asked for, and the view is then as wide as it is
    // high.
    return {m_frameWidth > 0 ? m_frameWidth : h, h};
}

void SymbolView::paintEvent(QPaintEvent*) {
    // Requested at the screen's pixel ratio at each paint, so the symbol suits the screen the
    // widget is on.
    const QPixmap pm = symbolPixmap(m_name, m_pointSize, m_color, devicePixelRatioF());
    if (pm.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Centring needs the size in widget units: a pixmap 40 pixels wide at ratio 2 counts as 20
    // here.
    const QSizeF size = pm.deviceIndependentSize();
    p.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), pm);
}

// --- RoundedPanel ------------------------------------------------------------------------

RoundedPanel::RoundedPanel(qreal radius, const QColor& fill, QWidget* parent)
    : QWidget(parent), m_radius(radius), m_fill(fill) {}

void RoundedPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    // Only the inside of the path is filled, so what lies behind shows at the corners.
    p.fillPath(path, m_fill);
}

// --- LinkButton --------------------------------------------------------------------------

LinkButton::LinkButton(const QString& label, const QFont& font, QWidget* parent)
    : StyledButton(label, font, parent) {
    setFlat(true);
    // A link takes the focus on a click as well.
    setFocusPolicy(Qt::StrongFocus);
}

QSize LinkButton::sizeHint() const {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()) + 10, fm.height() + 6};
}

void LinkButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QFont f = font();
    // Focus gained by a click underlines the text without the ring below, which is kept for
    // keyboard focus.
    f.setUnderline(underMouse() || hasFocus());
    p.setFont(f);
    QColor c = Theme::accent();
    if (isDown()) c.setAlphaF(0.7f);
    p.setPen(c);
    p.drawText(rect(), Qt::AlignCenter, text());
    if (showsFocusRing()) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Theme::accent(), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 5, 5);
    }
}

// --- Divider -----------------------------------------------------------------------------

Divider::Divider(const QColor& color, QWidget* parent) : QWidget(parent), m_color(color) {
    // Only the width may grow.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(1);
}

void Divider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), m_color);
}

}  // namespace kvn
