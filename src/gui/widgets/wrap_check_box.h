#pragma once

#include <QCheckBox>
#include <QSize>
#include <QString>

namespace kvn {

// A check box whose text wraps to the width it is given, as a paragraph does, instead of
// asking for one line as wide as the text (a long translation would widen the whole page).
// The box stands beside the first line; the whole area toggles it. The box itself and its
// focus ring are the style's.
class WrapCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit WrapCheckBox(const QString& text, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    int indicatorSize() const;
    int textStart() const;            // the box and the gap after it
    QRect textRect(int width) const;  // left to right; mirrored when painted
};

}  // namespace kvn
