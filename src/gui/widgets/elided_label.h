#pragma once

#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>
#include <QWidget>

namespace kvn {

// Text shortened in the middle (start and end stay visible) when it does not fit, on at
// most `maxLines` lines; re-elided on every resize. The full text is its accessible name
// and, while it is shown shortened, its tooltip. Text far longer than any line could hold
// is cut in the middle before it is laid out (and in the name and tooltip), so that a
// huge text costs no more than a long one.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    ElidedLabel(const QString& text, const QFont& font, const QColor& color, int maxLines = 1,
                QWidget* parent = nullptr);
    void setText(const QString& text);
    void setColor(const QColor& color);
    // The text's own direction, whatever the layout's: a path reads left to right in every
    // layout. It still starts where the layout starts (at the right in a right-to-left one).
    // Unset, the text follows the layout.
    void setTextDirection(Qt::LayoutDirection direction);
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

    // The text to lay out: m_text, or its middle cut when m_text is huge.
    const QString& laidOut() const { return m_laidOut; }

    QString m_text;
    QString m_laidOut;
    QColor m_color;
    int m_maxLines;
    Qt::LayoutDirection m_direction = Qt::LayoutDirectionAuto;
};

}  // namespace kvn
