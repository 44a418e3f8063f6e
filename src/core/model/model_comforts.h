#pragma once

#include "core/comforts/build_history.h"
#include "core/comforts/free_space.h"
#include "core/comforts/run_comforts.h"
#include "core/comforts/run_timer.h"
#include "core/comforts/stall_watch.h"
#include "core/platform/pool.h"

#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <memory>

namespace kvn {

class Model;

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
    // Background space checks and history loads call the model back through this; cleared
    // when this state goes with its model, so a late answer reaches no dead model.
    std::shared_ptr<Pool::Receiver> receiver;
};

}  // namespace kvn
