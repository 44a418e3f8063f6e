#include "core/platform/pool.h"

#include <QThreadPool>

#include <deque>
#include <mutex>
#include <thread>

namespace kvn::Pool {

namespace {

struct Jobs {
    std::mutex mutex;
    std::deque<std::function<void()>> alongside, inOrder;
    bool draining = false;
};

Jobs& jobs() {
    static Jobs j;
    return j;
}

// One pool task per job run(): each takes the oldest job waiting.
void runOne() {
    Jobs& j = jobs();
    std::function<void()> job;
    {
        const std::lock_guard lock(j.mutex);
        job = std::move(j.alongside.front());
        j.alongside.pop_front();
    }
    job();
}

// One pool task at a time for the ordered jobs, running them until none is left.
void drain() {
    Jobs& j = jobs();
    for (;;) {
        std::function<void()> job;
        {
            const std::lock_guard lock(j.mutex);
            if (j.inOrder.empty()) {
                j.draining = false;
                return;
            }
            job = std::move(j.inOrder.front());
            j.inOrder.pop_front();
        }
        job();
    }
}

}  // namespace

void run(std::function<void()> job) {
    Jobs& j = jobs();
    {
        const std::lock_guard lock(j.mutex);
        j.alongside.push_back(std::move(job));
    }
    QThreadPool::globalInstance()->start(runOne);
}

void runLong(std::function<void()> job) {
    // Detached: nothing joins it, and the thread's start hands the job over in a way the race
    // detector follows. One left blocked at exit ends with the process.
    std::thread(std::move(job)).detach();
}

void queue(std::function<void()> job) {
    Jobs& j = jobs();
    {
        const std::lock_guard lock(j.mutex);
        j.inOrder.push_back(std::move(job));
        if (j.draining) return;
        j.draining = true;
    }
    QThreadPool::globalInstance()->start(drain);
}

}  // namespace kvn::Pool
