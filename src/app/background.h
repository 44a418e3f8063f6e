#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QWidget>

#include <future>

namespace kvn {

// The full-window backdrop: the kit's photograph (launcherAssets/title-bg.jpg) scaled to
// cover, centred and clipped, under a black gradient from 0.62 at the top to 0.86 at the
// bottom. Without the photograph only the gradient is drawn.
class Background : public QWidget {
    Q_OBJECT
public:
    explicit Background(QWidget* parent = nullptr);

    // The kit's photograph: launcherAssets/title-bg.jpg.
    static QString photoPath();

    // Whether the photograph was found the last time the size changed (for tests).
    bool hasPhoto() const { return !m_scaled.isNull(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void reload();

    // The photograph already scaled and cropped to the current size: the file is read and
    // scaled once per size, not at every paint.
    QPixmap m_scaled;
    QSize m_scaledFor;
    // The photograph for the first size, decoded on another thread from construction on.
    std::shared_future<QImage> m_firstPhoto;
};

}  // namespace kvn
