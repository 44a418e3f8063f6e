#pragma once

#include "gui/widgets/image_preload.h"

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QWidget>

#include <memory>
#include <optional>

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

    // Starts decoding the photograph on another thread, and scaling it to cover
    // `expectedSize` (the size the window opens at, in device-independent pixels, on the
    // primary screen), for the next Background constructed. Should that one open at another
    // size, the photograph is scaled again on another thread once it has its size.
    static void preload(QSize expectedSize);

    // `photo` scaled with its aspect ratio kept until it covers `target`, centred and clipped
    // to it.
    static QImage cover(const QImage& photo, QSize target);

    // Until the photograph prepared on another thread has arrived (found or not): the first
    // frame waits for it (see FirstFrameHold), and until then only the gradient is drawn.
    bool waitingForPhoto() const { return m_waiting; }

    // Whether the photograph was found the last time the size changed (for tests).
    bool hasPhoto() const { return !m_scaled.isNull(); }
    // The photograph as prepared for the current size, in device pixels (for tests).
    QSize photoPixels() const { return m_scaled.size(); }

signals:
    // The photograph prepared on another thread has arrived (found or not) and is drawn.
    void photoArrived();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void reload();

    // The photograph already scaled and cropped to the current size in device pixels (at the
    // screen's device pixel ratio, so it is as sharp as the screen): the file is read and
    // scaled once per size, not at every paint.
    QPixmap m_scaled;
    QSize m_scaledFor;  // device pixels
    // The photograph decoded on another thread and covered there for the expected size, or
    // for the first size (device pixels) once that is known.
    struct Prepared {
        QImage photo;
        QImage covered;
        QSize coveredFor;
    };
    static Prepared prepare(const QString& path, QSize expectedSize);
    void arrived(Prepared prepared);
    void coverElsewhere(QImage photo, QSize target);
    void ready();
    // The one started by preload(), until a Background takes it.
    static std::shared_ptr<ImagePreload::Handover<Prepared>>& preloaded();
    bool m_waiting = true;
    bool m_covering = false;          // a job covers the photograph on another thread
    std::optional<Prepared> m_first;  // arrived, until the first size takes it
};

}  // namespace kvn
