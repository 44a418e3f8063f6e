/*
 * Decodes images on a pool thread ahead of their use and hands each one out once. start() files a
 * future under the path and queues the decoding; take() removes that entry and waits for its
 * result, or reads the file itself when there is none. The job queue is shared with the pool
 * thread and so has a mutex, while the map of preloads has no lock and must stay on one thread.
 */
#include "app/image_preload.h"

#include <QImageReader>
#include <QThreadPool>

#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>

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

struct Queue {
    std::mutex mutex;
    std::deque<std::function<void()>> jobs;
    bool draining = false;
};

Queue& jobQueue() {
    static Queue q;
    return q;
}

void drain() {
    Queue& q = jobQueue();
    for (;;) {
        std::function<void()> job;
        {
            const std::lock_guard lock(q.mutex);
            if (q.jobs.empty()) {
                // Cleared under the same lock that found the queue empty: a job pushed after this
                // sees false and starts a new drain(), so none is left waiting.
                q.draining = false;
                return;
            }
            job = std::move(q.jobs.front());
            q.jobs.pop_front();
        }
        job();
    }
}
}  // namespace

void queue(std::function<void()> job) {
    Queue& q = jobQueue();
    const std::lock_guard lock(q.mutex);
    q.jobs.push_back(std::move(job));
    if (q.draining) return;
    q.draining = true;
    QThreadPool::globalInstance()->start(drain);
}

QImage read(const QString& path, bool autoTransform) {
    QImageReader reader(path);
    reader.setAutoTransform(autoTransform);
    return reader.read();
}

void start(const QString& path, bool autoTransform) {
    auto& map = started();
    if (map.count(path)) return;
    // std::function needs a copyable callable and a packaged_task can only be moved, so the job
    // holds it through a shared pointer.
    auto task = std::make_shared<std::packaged_task<QImage()>>(
        [path, autoTransform] { return read(path, autoTransform); });
    map.emplace(path, Preload{autoTransform, task->get_future()});
    queue([task] { (*task)(); });
}

QImage take(const QString& path, bool autoTransform) {
    auto& map = started();
    const auto it = map.find(path);
    if (it == map.end()) return read(path, autoTransform);
    Preload preload = std::move(it->second);
    map.erase(it);
    // A preload read another way is not this reading.
    if (preload.autoTransform != autoTransform) return read(path, autoTransform);
    return preload.image.get();
}

}  // namespace kvn::ImagePreload
