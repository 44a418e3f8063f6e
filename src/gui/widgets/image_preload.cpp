#include "gui/widgets/image_preload.h"

#include "core/platform/large_buffer.h"

#include <QImageReader>

#include <map>

namespace kvn::ImagePreload {

namespace {
struct Preload {
    bool autoTransform;
    std::shared_ptr<Handover<QImage>> image;
};

std::map<QString, Preload>& started() {
    static std::map<QString, Preload> map;
    return map;
}

std::shared_ptr<Handover<QImage>> decode(const QString& path, bool autoTransform,
                                         void (*how)(std::function<void()>) = Pool::queue) {
    return handOver([path, autoTransform] { return read(path, autoTransform); }, how);
}
}  // namespace

QImage read(const QString& path, bool autoTransform) {
    QImageReader reader(path);
    reader.setAutoTransform(autoTransform);
    // Decoded into a large buffer when the file gives its size and format up front (the
    // reader fills an image of that size and format in place).
    QImage image;
    const QSize size = reader.size();
    const QImage::Format format = reader.imageFormat();
    if (size.isValid() && format != QImage::Format_Invalid) image = largeImage(size, format);
    if (!reader.read(&image)) return QImage();
    return image;
}

QImage largeImage(QSize size, QImage::Format format) {
    // Below one huge page the rounding up would waste more than the faults cost.
    constexpr qsizetype kWorthIt = qsizetype(2) << 20;
    const bool wide =
        QImage::toPixelFormat(format).bitsPerPixel() == 32 && format != QImage::Format_Invalid;
    const qsizetype bytesPerLine = qsizetype(size.width()) * 4;
    const qsizetype bytes = bytesPerLine * size.height();
    if (size.isEmpty() || !wide || bytes < kWorthIt) return QImage(size, format);
    void* buffer = largeBuffer::allocate(std::size_t(bytes));
    if (!buffer) return QImage(size, format);
    return QImage(static_cast<uchar*>(buffer), size.width(), size.height(), bytesPerLine, format,
                  largeBuffer::release, buffer);
}

void start(const QString& path, bool autoTransform, void (*how)(std::function<void()>)) {
    auto& map = started();
    if (map.count(path)) return;
    map.emplace(path, Preload{autoTransform, decode(path, autoTransform, how)});
}

void take(const QString& path, bool autoTransform, QObject* receiver,
          std::function<void(QImage)> done) {
    auto& map = started();
    std::shared_ptr<Handover<QImage>> image;
    if (const auto it = map.find(path); it != map.end()) {
        // A preload read another way is not this reading.
        if (it->second.autoTransform == autoTransform) image = std::move(it->second.image);
        map.erase(it);
    }
    if (!image) image = decode(path, autoTransform);
    image->takeInto(receiver, std::move(done));
}

}  // namespace kvn::ImagePreload
