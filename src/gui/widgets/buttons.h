#pragma once

#include <QPushButton>

namespace kvn {

// What both button styles share: the keyboard (Tab focuses, Space, Return or Enter press,
// a focused button takes Return before any window shortcut), the focus ring only for
// keyboard focus, and the accessible name following the label until the page gives the
// button a name that says what it is for.
// A label's own direction, which its text is drawn in whatever the layout's: an English
// "Choose..." keeps its dots at its end in a right-to-left layout.
Qt::LayoutDirection ownDirection(const QString& label);

class StyledButton : public QPushButton {
    Q_OBJECT
public:
    StyledButton(const QString& label, const QFont& font, QWidget* parent);
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Takes the focus with its ring showing, as if reached by Tab: for the keyboard user's
    // place after a dialog closes or a neighbouring control goes away. When the window is
    // not active yet, the ring shows once it is.
    void showKeyboardFocus();

protected:
    bool showsFocusRing() const { return hasFocus() && m_keyboardFocus; }
    void followLabel();
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool m_keyboardFocus = false;
    QString m_nameFollows;  // the label the name was last taken from; empty once named
};

// The filled accent button for primary actions (display font 17, radius 9, padding 22/7).
// setEnabled(false) both disables it and gives it the gray look, pressed or not.
// Keyboard: Tab focuses it (a visible ring), Space, Return or Enter press it. Its
// accessible name is its label.
class PrimaryButton : public StyledButton {
    Q_OBJECT
public:
    explicit PrimaryButton(const QString& label, QWidget* parent = nullptr);
    QSize sizeHint() const override;

    // The fill and text colours of the current state (also used by the tests).
    QColor fillColor() const;
    QColor textColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The outlined button for secondary actions (system font 13 semibold, radius 8, padding
// 14/6). It has no disabled look of its own. Keyboard as for PrimaryButton.
class SecondaryButton : public StyledButton {
    Q_OBJECT
public:
    explicit SecondaryButton(const QString& label, QWidget* parent = nullptr);
    QSize sizeHint() const override;

    QColor fillColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kvn
