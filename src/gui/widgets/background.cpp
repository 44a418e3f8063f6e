#include "gui/widgets/background.h"

#include "core/model/paths.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>

namespace kvn {

QString Background::photoPath() {
    return Paths::launcherAssets() + QStringLiteral("/title-bg.jpg");
}

Background::Prepared Background::prepare(const QString& path, QSize expectedSize) {
    Prepared prepared;
    prepared.photo = ImagePreload::read(path, true);
    if (!prepared.photo.isNull() && !expectedSize.isEmpty()) {
        prepared.covered = cover(prepared.photo, expectedSize);
        prepared.coveredFor = expectedSize;
    }
    return prepared;
}

std::shared_ptr<ImagePreload::Handover<Background::Prepared>>& Background::preloaded() {
    static std::shared_ptr<ImagePreload::Handover<Prepared>> pending;
    return pending;
}

void Background::preload(QSize expectedSize) {
    auto& pending = preloaded();
    if (pending) return;
    qreal ratio = 1;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        ratio = screen->devicePixelRatio();
    const QSize pixels = (QSizeF(expectedSize) * ratio).toSize();
    pending =
        ImagePreload::handOver([path = photoPath(), pixels] { return prepare(path, pixels); });
}

Background::Background(QWidget* parent) : QWidget(parent) {
    // Decoding and scaling the photograph is the largest part of opening the window: both run
    // on another core (from the application's start when it preloads it, else the scaling
    // once the size is known), and arrive as events; the window's first frame waits for them.
    auto first = std::move(preloaded());
    if (!first)
        first = ImagePreload::handOver([path = photoPath()] { return prepare(path, QSize()); });
    first->takeInto(this, [this](Prepared prepared) { arrived(std::move(prepared)); });
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Background::arrived(Prepared prepared) {
    m_covering = false;
    m_first = std::move(prepared);
    m_scaledFor = QSize();  // prepared again for the size it has now
    reload();
}

void Background::coverElsewhere(QImage photo, QSize target) {
    // Alongside the other images, not after them: the main thread waits for this one now.
    m_covering = true;
    ImagePreload::handOver(
        [photo = std::move(photo), target]() mutable {
            QImage covered = cover(photo, target);
            return Prepared{std::move(photo), std::move(covered), target};
        },
        Pool::run)
        ->takeInto(this, [this](Prepared prepared) { arrived(std::move(prepared)); });
}

void Background::ready() {
    if (!m_waiting) return;
    m_waiting = false;
    update();
    emit photoArrived();
}

QImage Background::cover(const QImage& photo, QSize target) {
    // Cover: keep the aspect ratio, fill both directions, cut the overflow equally.
    const QSize covered = photo.size().scaled(target, Qt::KeepAspectRatioByExpanding);
    const QPoint origin(-(covered.width() - target.width()) / 2,
                        -(covered.height() - target.height()) / 2);
    if (covered.width() * 2 < photo.width()) {
        // Shrunk below half size: averaging every source pixel keeps fine detail from
        // breaking up into jagged noise.
        return photo.scaled(covered, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .copy(QRect(-origin, target));
    }
    // Down to half size, bilinear filtering gives the same picture (within a grey level or
    // two) for a tenth of the work, and draws only the part that shows.
    QImage out = ImagePreload::largeImage(target, photo.hasAlphaChannel()
                                                      ? QImage::Format_ARGB32_Premultiplied
                                                      : QImage::Format_RGB32);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(origin, covered), photo);
    return out;
}

void Background::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    reload();
}

bool Background::event(QEvent* event) {
    // Moved to a screen of another device pixel ratio: prepared again for it.
    if (event->type() == QEvent::ScreenChangeInternal) reload();
    return QWidget::event(event);
}

void Background::reload() {
    const qreal ratio = devicePixelRatioF();
    const QSize target = (QSizeF(size()) * ratio).toSize();
    if (target == m_scaledFor) return;
    m_scaledFor = target;
    m_scaled = QPixmap();
    // A job in flight comes back here, and is covered again if the size moved meanwhile.
    if (target.isEmpty() || m_covering) return;
    if (m_first) {
        if (m_first->coveredFor == target) {
            m_scaled = QPixmap::fromImage(std::move(m_first->covered));
        } else if (!m_first->photo.isNull()) {
            // Not sized yet (the layout sizes it when the window is shown): waits for that.
            if (!testAttribute(Qt::WA_Resized)) return;
            coverElsewhere(std::move(m_first->photo), target);
            m_first.reset();
            return;
        }
        m_first.reset();
        m_scaled.setDevicePixelRatio(ratio);
        ready();
        return;
    }
    if (m_waiting) return;
    // Read afresh for every later size, so a changed kit shows at the next resize.
    const QImage photo = ImagePreload::read(photoPath(), true);
    if (!photo.isNull()) m_scaled = QPixmap::fromImage(cover(photo, target));
    m_scaled.setDevicePixelRatio(ratio);
}

void Background::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!m_scaled.isNull())
        p.drawPixmap(0, 0, m_scaled);
    else
        p.fillRect(rect(), palette().window());  // the window's own background
    QLinearGradient shade(0, 0, 0, height());
    shade.setColorAt(0.0, QColor::fromRgbF(0, 0, 0, 0.62f));
    shade.setColorAt(1.0, QColor::fromRgbF(0, 0, 0, 0.86f));
    p.fillRect(rect(), shade);
}

}  // namespace kvn
