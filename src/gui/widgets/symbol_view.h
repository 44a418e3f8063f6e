#pragma once

#include <QColor>
#include <QSize>
#include <QString>
#include <QWidget>

namespace kvn {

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

}  // namespace kvn
