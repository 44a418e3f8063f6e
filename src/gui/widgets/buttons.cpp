#include "gui/widgets/buttons.h"

#include "gui/widgets/theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace kvn {

namespace {

bool isActivationKey(const QKeyEvent* e) {
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

// A focused button takes Return and Enter for itself, before any window shortcut
// (the navigation bar binds Return to Continue at window level).
bool takeShortcutOverride(QPushButton* button, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && button->hasFocus() &&
        isActivationKey(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return false;
}

bool isKeyboardFocus(const QFocusEvent* e) {
    return e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
}

}  // namespace

Qt::LayoutDirection ownDirection(const QString& label) {
    return label.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

namespace {

void paintFocusRing(QPainter& p, const QRectF& r, qreal radius, const QColor& color) {
    QPainterPath ring;
    ring.addRoundedRect(r.adjusted(1.5, 1.5, -1.5, -1.5), radius - 1, radius - 1);
    p.setPen(QPen(color, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(ring);
}

}  // namespace

StyledButton::StyledButton(const QString& label, const QFont& font, QWidget* parent)
    : QPushButton(label, parent) {
    setFont(font);
    setAccessibleName(text());
    m_nameFollows = text();
    setCursor(Qt::PointingHandCursor);
    // Like the platform's own buttons: a click does not move the focus, Tab does, so the
    // focus ring appears only when the keyboard is in use.
    setFocusPolicy(Qt::TabFocus);
    setAutoDefault(false);
    setAttribute(Qt::WA_Hover);
}

// Until a page names the button for its purpose ("Choose Keys file"), its accessible name
// is its label. setText() is not virtual, but it always repaints, so a label-only name is
// brought up to date there; a purpose name given with setAccessibleName() is kept.
void StyledButton::followLabel() {
    if (accessibleName() != m_nameFollows) {
        m_nameFollows.clear();  // named by its page: the name no longer follows the label
        return;
    }
    if (text() == m_nameFollows) return;
    m_nameFollows = text();
    setAccessibleName(text());
}

void StyledButton::keyPressEvent(QKeyEvent* event) {
    if (isActivationKey(event) && !event->isAutoRepeat()) {
        animateClick();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void StyledButton::focusInEvent(QFocusEvent* event) {
    // The window coming back (a dialog or a menu closed) restores the focus as it was:
    // the ring keeps its state then.
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        m_keyboardFocus = isKeyboardFocus(event);
    QPushButton::focusInEvent(event);
}

void StyledButton::showKeyboardFocus() {
    m_keyboardFocus = true;
    setFocus(Qt::TabFocusReason);
    update();
}

bool StyledButton::event(QEvent* event) {
    if (takeShortcutOverride(this, event)) return true;
    return QPushButton::event(event);
}

PrimaryButton::PrimaryButton(const QString& label, QWidget* parent)
    : StyledButton(label, Theme::title(17), parent) {}

QSize PrimaryButton::sizeHint() const {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()) + 2 * 22, fm.height() + 2 * 7};
}

QColor PrimaryButton::fillColor() const {
    if (!isEnabled()) {
        QColor gray = Theme::gray();
        gray.setAlphaF(0.35f);
        return gray;
    }
    QColor fill = Theme::accent();
    fill.setAlphaF(isDown() ? 0.7f : 0.95f);
    return fill;
}

QColor PrimaryButton::textColor() const {
    return isEnabled() ? QColor(Qt::black) : Theme::white(0.5);
}

void PrimaryButton::paintEvent(QPaintEvent*) {
    followLabel();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 9, 9);
    p.fillPath(path, fillColor());
    if (showsFocusRing()) paintFocusRing(p, rect(), 9, Qt::white);
    p.setPen(textColor());
    p.setFont(font());
    p.setLayoutDirection(ownDirection(text()));
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

SecondaryButton::SecondaryButton(const QString& label, QWidget* parent)
    : StyledButton(label, Theme::system(13, QFont::DemiBold), parent) {}

QSize SecondaryButton::sizeHint() const {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()) + 2 * 14, fm.height() + 2 * 6};
}

QColor SecondaryButton::fillColor() const { return Theme::white(isDown() ? 0.2 : 0.06); }

void SecondaryButton::paintEvent(QPaintEvent*) {
    followLabel();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 1-wide outline is centred on a half-pixel line so that it stays crisp.
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.fillPath(path, fillColor());
    p.setPen(QPen(Theme::white(0.45), 1));
    p.drawPath(path);
    if (showsFocusRing()) paintFocusRing(p, rect(), 8, Theme::accent());
    p.setPen(Qt::white);
    p.setFont(font());
    p.setLayoutDirection(ownDirection(text()));
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

}  // namespace kvn
