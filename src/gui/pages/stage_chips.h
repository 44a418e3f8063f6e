#pragma once

#include <QStringList>
#include <QWidget>

namespace kvn {

class Model;

// One capsule per build stage in an adaptive grid: as many columns as fit at 74 points or
// more each, stretched to share the width, 6 apart both ways. Done stages are filled with
// the accent, the running stage is lit, the rest are dim.
class StageChips : public QWidget {
    Q_OBJECT
public:
    enum class Look { done, current, other };

    explicit StageChips(Model* model, QWidget* parent = nullptr);

    static const QStringList& names();  // the 13 stages, in build order
    static QString title(int index);    // a stage's name as the chip shows it
    Look look(int index) const;
    // How assistive tools state a look: "done", "current" or "ahead".
    static QString lookName(Look look);
    int columnsFor(int width) const;
    int columns() const { return columnsFor(width()); }
    QRect chipRect(int index) const;  // where the chip is drawn at the current width

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int chipHeight() const;
    void follow();

    Model* m_model;
    int m_lastColumns = 0;
    QList<Look> m_looks;  // as last shown, to tell assistive tools what changed
};

}  // namespace kvn
