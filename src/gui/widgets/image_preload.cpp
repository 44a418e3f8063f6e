#include "gui/widgets/image_preload.h"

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
    return reader.read();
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
