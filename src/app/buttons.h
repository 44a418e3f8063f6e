#pragma once

#include <QPushButton>

namespace kvn {

// The filled accent button for primary actions (display font 17, radius 9, padding 22/7).
// setEnabled(false) both disables it and gives it the gray look.
class PrimaryButton : public QPushButton {
    Q_OBJECT
public:
    explicit PrimaryButton(const QString& label, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The outlined button for secondary actions (system font 13 semibold, radius 8, padding 14/6).
class SecondaryButton : public QPushButton {
    Q_OBJECT
public:
    explicit SecondaryButton(const QString& label, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kvn
