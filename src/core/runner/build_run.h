#pragma once

#include "core/runner/line_splitter.h"

#include <QByteArray>
#include <QtGlobal>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/types.h>

namespace kvn {

class Model;

// What a run's reader and waiter threads share with the model: a weak reference to it.
// The model clears it when it goes away, so a late thread posts nothing into a dead object.
struct RunLink {
    std::mutex mutex;
    Model* model = nullptr;
    pid_t exitPosted = 0;  // the child whose exit step is queued (and not yet reaped)
    // Output bytes posted to the main thread and not yet handled. The reader waits while
    // there are too many, so a tool that writes faster than the window keeps up is slowed
    // down through the pipe instead of piling its output up in the event queue (which would
    // cost memory and long pauses of the event loop).
    qint64 inFlight = 0;
    std::condition_variable handled;
    static constexpr qint64 kMaxInFlight = 256 * 1024;

    // Reader thread: waits for room, then counts `bytes` as in flight. Returns at once
    // when the model is gone.
    void reserve(qint64 bytes);
    // Main thread: `bytes` of output have been handled.
    void release(qint64 bytes);

    // Queues fn(Model&) on the main thread, unless the model is gone.
    template <class Fn>
    bool post(Fn&& fn);
};

// One run's output stream. Shared by the run's posted steps (main thread only), so that
// output arriving after the run finished is still split on its own and never mixes with
// the bytes of a newer run.
struct RunOutput {
    LineSplitter lines;
};

// The build run's private state: `process`, `buffer`, `logHandle`, `outputClosed` and
// `exitStatus`, plus the run id that lets delayed steps recognise their own run.
// Everything here is touched on the main thread only, except `link`.
class BuildRun {
public:
    BuildRun();
    ~BuildRun();
    BuildRun(const BuildRun&) = delete;
    BuildRun& operator=(const BuildRun&) = delete;

    quint64 id = 0;     // the latest launched run; steps carry the id of their own run
    pid_t pid = -1;     // the child, while a run is in progress (`process`)
    int logFd = -1;     // the open build log (`logHandle`), close-on-exec
    bool outputClosed = false;
    std::optional<qint32> exitStatus;
    bool exitSignalled = false;  // exitStatus is the number of the signal that ended it
    std::shared_ptr<RunOutput> output;
    std::shared_ptr<RunLink> link = std::make_shared<RunLink>();

    bool inProgress() const { return pid > 0; }

    // Main-thread steps posted by the threads and timers.
    static void chunkStep(Model& m, quint64 runId, RunOutput& out, const QByteArray& chunk);
    static void outputEndStep(Model& m, quint64 runId, RunOutput& out);
    static void exitStep(Model& m, quint64 runId, qint32 status, bool signalled);
    static void fallbackStep(Model& m, quint64 runId);
    static void finishTest(Model& m);
    static void escalateCancel(Model& m, quint64 runId);

    // Starts the reader and the waiter thread of a launched child.
    void watch(int outFd, pid_t child, quint64 runId, Model* model);
};

}  // namespace kvn
