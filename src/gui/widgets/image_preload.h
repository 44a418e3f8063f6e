#pragma once

#include "core/platform/pool.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// Images the first frame needs (the backdrop photograph, the sidebar icon), decoded on another
// core from the moment the application starts (one after the other, Pool::queue), while the
// fonts and widgets are set up on the main thread. The main thread never waits for one: each
// reaches its widget as an event once decoded. Main thread only, except where said.
namespace kvn::ImagePreload {

// How a kit image is read; `autoTransform` applies the orientation the file records. From
// any thread.
QImage read(const QString& path, bool autoTransform);

// A blank image (its pixels undefined) that is written whole at once: on a large buffer
// (core/platform/large_buffer.h) when it is large and of 32 bits a pixel, else an ordinary
// one. From any thread.
QImage largeImage(QSize size, QImage::Format format);

// One result of a pool job, handed to the one object that takes it, on that object's thread,
// once both the result and its taker are there: neither side waits for the other. Nothing is
// handed to a taker that is gone.
template <class T>
class Handover : public std::enable_shared_from_this<Handover<T>> {
public:
    // From any thread, once.
    void give(T value) {
        const std::lock_guard lock(m_receiver.mutex());
        if (m_done) {
            m_receiver.callLocked(
                [done = std::move(m_done), value = std::move(value)]() mutable { done(value); });
            m_done = nullptr;
        } else {
            m_value = std::move(value);
        }
    }
    // On the receiver's thread, once: done(value) runs there as an event, after this returns
    // (at once when the value is already there), unless the receiver is destroyed first.
    void takeInto(QObject* receiver, std::function<void(T)> done) {
        QObject::connect(receiver, &QObject::destroyed, [self = this->weak_from_this()] {
            if (const auto handover = self.lock()) handover->m_receiver.clear();
        });
        const std::lock_guard lock(m_receiver.mutex());
        m_receiver.setLocked(receiver);
        if (m_value) {
            m_receiver.callLocked(
                [done = std::move(done), value = std::move(*m_value)]() mutable { done(value); });
            m_value.reset();
        } else {
            m_done = std::move(done);
        }
    }

private:
    Pool::Receiver m_receiver;  // its lock guards the two below
    std::optional<T> m_value;
    std::function<void(T)> m_done;
};

// Queues `job` on the pool (Pool::queue: after the images queued before it, unless `how` says
// otherwise); its result goes to whoever takes it from the returned hand-over.
template <class F>
auto handOver(F job, void (*how)(std::function<void()>) = Pool::queue) {
    using T = std::invoke_result_t<F>;
    auto handover = std::make_shared<Handover<T>>();
    how([handover, job = std::move(job)]() mutable { handover->give(job()); });
    return handover;
}

// Starts decoding the file at `path` on another thread (once per path until taken): queued
// after the images before it, or beside them with `how` Pool::run.
void start(const QString& path, bool autoTransform,
           void (*how)(std::function<void()>) = Pool::queue);

// Hands the image decoded from `path` to done(image), as an event of `receiver`, once decoded:
// the preload started for it (handed out once), else one started now. Null when the file is
// missing or unreadable.
void take(const QString& path, bool autoTransform, QObject* receiver,
          std::function<void(QImage)> done);

}  // namespace kvn::ImagePreload
