#pragma once

#include <QPushButton>

namespace kvn {

// The filled accent button for primary actions (display font 17, radius 9, padding 22/7).
// setEnabled(false) both disables it and gives it the gray look, pressed or not.
// Keyboard: Tab focuses it (a visible ring), Space, Return or Enter press it. Its
// accessible name is its label.
class PrimaryButton : public QPushButton {
    Q_OBJECT
public:
    explicit PrimaryButton(const QString& label, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The fill and text colours of the current state (also used by the tests).
    QColor fillColor() const;
    QColor textColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool m_keyboardFocus = false;  // the ring shows only for focus moved by the keyboard
};

// The outlined button for secondary actions (system font 13 semibold, radius 8, padding
// 14/6). It has no disabled look of its own. Keyboard as for PrimaryButton.
class SecondaryButton : public QPushButton {
    Q_OBJECT
public:
    explicit SecondaryButton(const QString& label, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QColor fillColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool m_keyboardFocus = false;  // the ring shows only for focus moved by the keyboard
};

}  // namespace kvn
