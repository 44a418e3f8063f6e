#pragma once

#include <functional>
#include <future>
#include <memory>
#include <type_traits>

// Background work on Qt's global thread pool. A job's inputs reach its pool thread through a
// lock of our own as well as through the pool's: the pool's lock lives in Qt, where a race
// detector running on our code cannot see it, and would take every job's inputs for a race.
namespace kvn::Pool {

// Runs `job` on one of the pool's threads, alongside any other jobs.
void run(std::function<void()> job);

// Runs `job` on one of the pool's threads after every job queued here before it has run: one
// at a time, in order. Start-up work queued here leaves the main thread a core of its own on
// a two-core machine, and on a pool thread Qt scales and converts images without sharing the
// rows out to further threads.
void queue(std::function<void()> job);

// queue() for a job with a result: the future holds it once the job has run.
template <class F>
std::future<std::invoke_result_t<F>> queueForResult(F job) {
    auto task = std::make_shared<std::packaged_task<std::invoke_result_t<F>()>>(std::move(job));
    auto result = task->get_future();
    queue([task] { (*task)(); });
    return result;
}

}  // namespace kvn::Pool
