/*
 * Decodes images ahead of use: start() queues a read and keeps its future under the path, and
 * take() removes that entry and waits for its result, or reads the file itself when no entry fits.
 * The map has no lock, so both must be called on the same thread.
 */
#include "gui/widgets/image_preload.h"

#include "core/platform/pool.h"

#include <QImageReader>

#include <future>
#include <map>

namespace kvn::ImagePreload {

namespace {
struct Preload {
    bool autoTransform;
    std::future<QImage> image;
};

std::map<QString, Preload>& started() {
    static std::map<QString, Preload> map;
    return map;
}
}  // namespace

QImage read(const QString& path, bool autoTransform) {
    QImageReader reader(path);
    reader.setAutoTransform(autoTransform);
    return reader.read();
}

void start(const QString& path, bool autoTransform) {
    auto& map = started();
    if (map.count(path)) return;
    auto image = Pool::queueForResult([path, autoTransform] { return read(path, autoTransform); });
    map.emplace(path, Preload{autoTransform, std::move(image)});
}

QImage take(const QString& path, bool autoTransform) {
    auto& map = started();
    const auto it = map.find(path);
    if (it == map.end()) return read(path, autoTransform);
    Preload preload = std::move(it->second);
    // Erased even if the entry turns out not to match, so a later start() can queue this path
    // again.
    map.erase(it);
    // A preload read another way is not this reading.
    if (preload.autoTransform != autoTransform) return read(path, autoTransform);
    return preload.image.get();
}

}  // namespace kvn::ImagePreload
