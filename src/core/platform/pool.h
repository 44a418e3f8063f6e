#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

// The one way this program runs work off the main thread, and hands results back to it.
//
// - Short jobs (a file read, a capture bounded in time, a scan) run on Qt's global thread
//   pool: run() alongside each other, queue() one at a time in order.
// - A job that may block for as long as something outside us decides (reading a child's
//   output until it closes, waiting for a child's exit) runs through runLong(), on a thread
//   of its own that ends with the job: on the pool it would hold one of its few threads for
//   as long, and short jobs queued behind it would wait, or never run.
// - Results reach a QObject only through a Receiver (or runThenCallBack(), which makes one):
//   nothing is ever posted to an object that is gone, and no thread waits for the main one.
//
// A job's inputs reach its pool thread through a lock of our own as well as through the
// pool's: the pool's lock lives in Qt, where a race detector running on our code cannot see
// it, and would take every job's inputs for a race.
namespace kvn::Pool {

// Runs `job` on one of the pool's threads, alongside any other jobs.
void run(std::function<void()> job);

// Runs `job` on a thread of its own, started for it, which ends when the job returns. For
// jobs that block until another process acts; never for ones that merely take a while.
void runLong(std::function<void()> job);

// Runs `job` on one of the pool's threads after every job queued here before it has run: one
// at a time, in order. Start-up work queued here leaves the main thread a core of its own on
// a two-core machine, and on a pool thread Qt scales and converts images without sharing the
// rows out to further threads.
void queue(std::function<void()> job);

// run() and queue() for a job with a result: the future holds it once the job has run.
template <class F>
std::future<std::invoke_result_t<F>> runForResult(F job, void (*how)(std::function<void()>) = run) {
    auto task = std::make_shared<std::packaged_task<std::invoke_result_t<F>()>>(std::move(job));
    auto result = task->get_future();
    how([task] { (*task)(); });
    return result;
}
template <class F>
std::future<std::invoke_result_t<F>> queueForResult(F job) {
    return runForResult(std::move(job), queue);
}

// A receiver that background threads call back while it lives: the one way our threads post
// to a QObject. Whoever ends its life clears it first, under the lock; a call queued before
// that is a pending event of the receiver, which Qt drops when the receiver is deleted. The
// lock is a std::mutex, not a QMutex, so that the race detector sees the hand-over, and it
// may also guard state that its owner keeps beside it.
class Receiver {
public:
    explicit Receiver(QObject* receiver = nullptr) : m_receiver(receiver) {}
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    std::mutex& mutex() { return m_mutex; }

    // With mutex() held.
    bool aliveLocked() const { return m_receiver != nullptr; }
    void setLocked(QObject* receiver) { m_receiver = receiver; }
    // Queues fn() on the receiver's thread, unless the receiver is gone. True when queued.
    template <class Fn>
    bool callLocked(Fn&& fn) {
        if (!m_receiver) return false;
        QMetaObject::invokeMethod(m_receiver, std::forward<Fn>(fn), Qt::QueuedConnection);
        return true;
    }

    template <class Fn>
    bool call(Fn&& fn) {
        const std::lock_guard lock(m_mutex);
        return callLocked(std::forward<Fn>(fn));
    }
    void clear() {
        const std::lock_guard lock(m_mutex);
        m_receiver = nullptr;
    }

private:
    std::mutex m_mutex;
    QObject* m_receiver;
};

// Runs `work` on one of the pool's threads, then `done(result)` on the receiver's thread,
// unless the receiver has been destroyed by then. Call it on the receiver's thread.
template <class Work, class Done>
void runThenCallBack(QObject* receiver, Work work, Done done) {
    auto target = std::make_shared<Receiver>(receiver);
    auto onDestroyed = std::make_shared<QMetaObject::Connection>(
        QObject::connect(receiver, &QObject::destroyed, [target] { target->clear(); }));
    run([target, onDestroyed, work = std::move(work), done = std::move(done)]() mutable {
        auto result = work();
        target->call([onDestroyed, done = std::move(done), result = std::move(result)]() mutable {
            // Runs as the receiver's own event, so the receiver is alive.
            QObject::disconnect(*onDestroyed);
            done(std::move(result));
        });
    });
}

}  // namespace kvn::Pool
