#include "app/image_preload.h"

#include <QHash>
#include <QImageReader>

namespace kvn::ImagePreload {

namespace {
struct Preload {
    bool autoTransform;
    std::shared_future<QImage> image;
};

QHash<QString, Preload>& started() {
    static QHash<QString, Preload> map;
    return map;
}

std::shared_future<QImage> launch(const QString& path, bool autoTransform) {
    return std::async(std::launch::async, read, path, autoTransform).share();
}

// The preload of `path`, removed from the list, when one was started with the same reading.
std::optional<std::shared_future<QImage>> unclaimed(const QString& path, bool autoTransform) {
    auto& map = started();
    const auto it = map.find(path);
    if (it == map.end()) return std::nullopt;
    const Preload preload = it.value();
    map.erase(it);
    if (preload.autoTransform != autoTransform) return std::nullopt;
    return preload.image;
}
}  // namespace

QImage read(const QString& path, bool autoTransform) {
    QImageReader reader(path);
    reader.setAutoTransform(autoTransform);
    return reader.read();
}

void start(const QString& path, bool autoTransform) {
    auto& map = started();
    if (!map.contains(path)) map.insert(path, {autoTransform, launch(path, autoTransform)});
}

std::shared_future<QImage> claim(const QString& path, bool autoTransform) {
    if (auto preload = unclaimed(path, autoTransform)) return *preload;
    return launch(path, autoTransform);
}

QImage take(const QString& path, bool autoTransform) {
    if (auto preload = unclaimed(path, autoTransform)) return preload->get();
    return read(path, autoTransform);
}

}  // namespace kvn::ImagePreload
