#pragma once

#include "core/model/types.h"

#include <QVBoxLayout>
#include <QWidget>

class QImage;
class QLabel;

namespace kvn {

class Model;

// A step's circle in the sidebar: accent with a checkmark when passed, white with the
// number when current, faint with a faint number when ahead. The kind is exposed as the
// property "kind" ("passed", "current" or "ahead").
class StepMarker : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString kind READ kindName)
public:
    enum class Kind { passed, current, ahead };
    StepMarker(Step step, QWidget* parent = nullptr);
    void setKind(Kind kind);
    Kind kind() const { return m_kind; }
    QString kindName() const;
    Step step() const { return m_step; }
    QSize sizeHint() const override { return {22, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Step m_step;
    Kind m_kind = Kind::ahead;
};

// The left column: the product's icon and name, the six steps with their markers, and the
// version at the bottom. Exactly 200 wide. Follows the model's step; it does not react to
// clicks.
class Sidebar : public QWidget {
    Q_OBJECT
public:
    explicit Sidebar(Model* model, QWidget* parent = nullptr);

    StepMarker* marker(Step step) const;
    QLabel* stepLabel(Step step) const;
    QLabel* versionLabel() const { return m_version; }
    bool hasIcon() const;
    // Until the kit's icon, decoded on another thread, has arrived (found or not): the first
    // frame waits for it (see FirstFrameHold).
    bool waitingForIcon() const { return m_waitingForIcon; }

    // The kit's icon: launcherAssets/Korvane.png.
    static QString iconPath();

    // "v" and the application's version, or "vdev" when it has none.
    static QString versionText();

signals:
    // The kit's icon has arrived (found or not) and, when found, shows.
    void iconArrived();

protected:
    void changeEvent(QEvent* event) override;

private:
    void followStep();
    void applyDirection();
    void fitStepTitles(int room);
    void addIcon(const QImage& icon);

    Model* m_model;
    QWidget* m_icon = nullptr;
    bool m_waitingForIcon = true;
    QHBoxLayout* m_headerRow;
    QList<StepMarker*> m_markers;
    QList<QLabel*> m_labels;
    QLabel* m_version;
    QVBoxLayout* m_column;
};

}  // namespace kvn
