#include "app/background.h"

#include "app/image_preload.h"
#include "model/paths.h"

#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>

namespace kvn {

QString Background::photoPath() { return Paths::launcherAssets() + QStringLiteral("/title-bg.jpg"); }

Background::Background(QWidget* parent)
    : QWidget(parent),
      // Decoding the photograph is the largest part of opening the window: it runs on
      // another core while the rest of the window is built (from the application's start
      // when it preloads it), and the first size waits for it.
      m_firstPhoto(ImagePreload::claim(photoPath(), true)) {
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
    QImage photo;
    if (m_firstPhoto.valid()) {
        photo = m_firstPhoto.get();
        m_firstPhoto = {};
    } else {
        photo = ImagePreload::read(photoPath(), true);
    }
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
