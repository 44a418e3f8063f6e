#pragma once

#include "gui/widgets/buttons.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QMargins>
#include <QPushButton>
#include <QString>
#include <QWidget>

class QTimer;

// Small building blocks shared by the pages: plain labels, middle-elided text, a spinner,
// symbol frames, rounded backgrounds and a link-style button.
class QScrollBar;

namespace kvn {

// The thin, translucent vertical scroll bar of the page area and the log panel.
void styleThinScrollBar(QScrollBar* bar);

// Marks a widget that the page area scrolls into view whenever it appears (a message that
// explains why the page cannot go on must never be out of sight).
void revealWhenShown(QWidget* widget);
extern const char* const kRevealWhenShownProperty;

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

// A plain-text label in a font and colour; `wrap` makes it wrap and grow in height.
QLabel* makeLabel(const QString& text, const QFont& font, const QColor& color, bool wrap,
                  QWidget* parent);

// Text shortened in the middle (start and end stay visible) when it does not fit, on at
// most `maxLines` lines; re-elided on every resize. The full text is its accessible name
// and, while it is shown shortened, its tooltip.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    ElidedLabel(const QString& text, const QFont& font, const QColor& color, int maxLines = 1,
                QWidget* parent = nullptr);
    void setText(const QString& text);
    void setColor(const QColor& color);
    QString text() const { return m_text; }
    QColor color() const { return m_color; }
    // The text as shown at the current width (with an ellipsis when shortened).
    QString displayText() const { return displayTextFor(width()); }
    QString displayTextFor(int width) const;
    int lineCountFor(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_maxLines > 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateToolTip();

    QString m_text;
    QColor m_color;
    int m_maxLines;
};

// A small indeterminate progress indicator: a rotating arc, animated only while visible.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {16, 16}; }
    bool isAnimating() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* m_timer;
    int m_angle = 0;
};

// A system symbol at a point size and colour, centred in a frame `frameWidth` wide whose
// height follows the symbol's size. The frame is kept even when the symbol is not shipped.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(const QString& name, qreal pointSize, const QColor& color, int frameWidth,
               QWidget* parent = nullptr);
    void setSymbol(const QString& name, const QColor& color);
    QString name() const { return m_name; }
    QColor color() const { return m_color; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    qreal m_pointSize;
    QColor m_color;
    int m_frameWidth;
};

// A container painted as a rounded rectangle of one fill colour behind its layout.
class RoundedPanel : public QWidget {
    Q_OBJECT
public:
    RoundedPanel(qreal radius, const QColor& fill, QWidget* parent = nullptr);
    QColor fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_radius;
    QColor m_fill;
};

// A button drawn as a link: accent-coloured text, no frame, underlined while hovered.
// Keyboard and focus ring as for the other buttons (the underline alone also means hover).
class LinkButton : public StyledButton {
    Q_OBJECT
public:
    LinkButton(const QString& label, const QFont& font, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A horizontal divider line, 1 point high.
class Divider : public QWidget {
    Q_OBJECT
public:
    explicit Divider(const QColor& color, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {1, 1}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};

}  // namespace kvn
