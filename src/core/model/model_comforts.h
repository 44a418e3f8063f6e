#pragma once

#include "core/comforts/build_history.h"
#include "core/comforts/free_space.h"
#include "core/comforts/run_comforts.h"
#include "core/comforts/run_timer.h"
#include "core/comforts/stall_watch.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QTimer>

#include <functional>
#include <memory>

namespace kvn {

class Model;

// Lets background space checks and history loads post to a model that may be destroyed
// meanwhile: the model's destructor clears `model` under the lock.
struct ComfortsLink {
    QMutex mutex;
    Model* model = nullptr;
};

// The model's private state for the comforts of a long build (model_comforts.cpp).
struct ComfortsState {
    explicit ComfortsState(Model* model);
    ~ComfortsState();

    DesktopComforts* desktop = nullptr;
    std::unique_ptr<RunComforts> run;  // follows `desktop`
    RunTimer timer;
    StallWatch stall{StallWatch::stallMsFromEnvironment()};
    BuildHistory history;
    quint64 runNumber = 0;
    bool runOn = false;
    int ticks = 0;
    QTimer tick;  // every second, only while a run is on
    bool lowSpaceChecking = false;
    bool outSpaceChecking = false;
    bool outSpaceWanted = false;  // the build folder changed while a check was out
    FreeSpaceSource freeSpace = storageFreeSpace();
    QElapsedTimer steady;
    std::function<qint64()> now;
    std::shared_ptr<ComfortsLink> link = std::make_shared<ComfortsLink>();
};

}  // namespace kvn
