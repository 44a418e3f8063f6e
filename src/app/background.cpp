#include "app/background.h"

#include "app/image_preload.h"
#include "model/paths.h"

#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>
#include <QThreadPool>

namespace kvn {

QString Background::photoPath() { return Paths::launcherAssets() + QStringLiteral("/title-bg.jpg"); }

Background::Prepared Background::prepare(const QString& path, QSize expectedSize) {
    Prepared prepared;
    prepared.photo = ImagePreload::read(path, true);
    if (!prepared.photo.isNull() && !expectedSize.isEmpty()) {
        prepared.covered = cover(prepared.photo, expectedSize);
        prepared.coveredFor = expectedSize;
    }
    return prepared;
}

std::optional<std::future<Background::Prepared>>& Background::preloaded() {
    static std::optional<std::future<Prepared>> pending;
    return pending;
}

void Background::preload(QSize expectedSize) {
    auto& pending = preloaded();
    if (pending) return;
    // The smooth scaling shares its rows out to Qt's global pool: created here, it belongs
    // to the main thread rather than to the short-lived decoding thread.
    QThreadPool::globalInstance();
    pending = std::async(std::launch::async, prepare, photoPath(), expectedSize);
}

Background::Background(QWidget* parent) : QWidget(parent) {
    // Decoding and scaling the photograph is the largest part of opening the window: it runs
    // on another core while the rest of the window is built (from the application's start
    // when it preloads it), and the first size waits for it.
    if (auto& pending = preloaded()) {
        m_first = std::move(*pending);
        pending.reset();
    } else {
        m_first = std::async(std::launch::async, prepare, photoPath(), QSize());
    }
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QImage Background::cover(const QImage& photo, QSize target) {
    // Cover: keep the aspect ratio, fill both directions, cut the overflow equally.
    const QImage covered =
        photo.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const int x = (covered.width() - target.width()) / 2;
    const int y = (covered.height() - target.height()) / 2;
    return covered.copy(x, y, target.width(), target.height());
}

void Background::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    reload();
}

void Background::reload() {
    const QSize target = size();
    if (target == m_scaledFor) return;
    m_scaledFor = target;
    m_scaled = QPixmap();
    if (target.isEmpty()) return;
    // Read afresh for every later size, so a changed kit shows at the next resize.
    if (m_first.valid()) {
        Prepared first = m_first.get();
        if (first.coveredFor == target) {
            m_scaled = QPixmap::fromImage(std::move(first.covered));
            return;
        }
        if (!first.photo.isNull()) m_scaled = QPixmap::fromImage(cover(first.photo, target));
        return;
    }
    const QImage photo = ImagePreload::read(photoPath(), true);
    if (!photo.isNull()) m_scaled = QPixmap::fromImage(cover(photo, target));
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
