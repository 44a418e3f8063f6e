#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QMargins>
#include <QSize>
#include <QString>
#include <QWidget>

namespace kvn {

// A label that remembers its heights for the last few widths. Layouts ask a wrapping label
// for its height at the same width many times while a page is built and shown, and each
// answer lays the whole text out again; the answers are the QLabel's own.
class WrapLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrapLabel(const QString& text, QWidget* parent = nullptr);
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;

private:
    // What the height depends on besides the width; the cache is dropped when it changes.
    struct Key {
        QString text;
        QFont font;
        QMargins margins;
        int margin = 0;
        int indent = 0;
        int alignment = 0;
        bool wordWrap = false;
        int frameWidth = 0;
        QSize minimum;
        Qt::TextFormat format = Qt::AutoText;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        bool operator==(const Key&) const = default;
    };
    Key currentKey() const;

    static constexpr int kSlots = 8;
    mutable Key m_key;
    mutable int m_widths[kSlots];
    mutable int m_heights[kSlots];
    mutable int m_used = 0;
    mutable int m_next = 0;
};

// A plain-text label in a font and colour; `wrap` makes it a WrapLabel that wraps and grows
// in height. Its text starts where the layout direction starts (alignWithLayout).
QLabel* makeLabel(const QString& text, const QFont& font, const QColor& color, bool wrap,
                  QWidget* parent);

// Keeps `label`'s text at the start of the layout direction, the right in a right-to-left
// layout, whatever the direction of the text itself: QLabel aligns a left-to-right text (a
// name, a string not translated) at the left even in a right-to-left window. Only a label
// aligned at the start is changed; one centred or at the end is left as it is.
void alignWithLayout(QLabel* label);

}  // namespace kvn
