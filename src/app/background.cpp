#include "app/background.h"

#include "model/paths.h"

#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>

namespace kvn {

namespace {
QImage readPhoto(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return reader.read();
}

QString photoPath() { return Paths::launcherAssets() + QStringLiteral("/title-bg.jpg"); }
}  // namespace

Background::Background(QWidget* parent)
    : QWidget(parent),
      // Decoding the photograph is the largest part of opening the window: it runs on
      // another core while the rest of the window is built, and the first size waits for it.
      m_firstPhoto(std::async(std::launch::async, readPhoto, photoPath())) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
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
    const QImage photo = m_firstPhoto.valid() ? m_firstPhoto.get() : readPhoto(photoPath());
    if (photo.isNull()) return;
    // Cover: keep the aspect ratio, fill both directions, cut the overflow equally.
    const QImage covered =
        photo.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const int x = (covered.width() - target.width()) / 2;
    const int y = (covered.height() - target.height()) / 2;
    m_scaled = QPixmap::fromImage(covered.copy(x, y, target.width(), target.height()));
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
