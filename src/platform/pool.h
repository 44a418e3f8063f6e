#pragma once

#include <functional>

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

}  // namespace kvn::Pool
