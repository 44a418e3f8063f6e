#pragma once

#include "core/model/model.h"

namespace kvn {

// The model with its staging setters opened up: the seam through which the tests and the
// screenshot tool set the state that only the model assigns while the program runs (the
// on-screen log as a running build tool fills it, the run's fields, the comforts' texts).
// The program itself never uses it.
class StagedModel : public Model {
public:
    using Model::append;
    using Model::appendOutput;
    using Model::appendOutputLines;
    using Model::appendPartial;
    using Model::appendStray;
    using Model::clearLog;
    using Model::comfortsTick;
    using Model::Model;
    using Model::setBuildTimeText;
    using Model::setChecking;
    using Model::setCheckMessage;
    using Model::setClockForTesting;
    using Model::setCltInstalled;
    using Model::setFreeSpaceSourceForTesting;
    using Model::setKitWarning;
    using Model::setLowSpaceText;
    using Model::setMovedApp;
    using Model::setOtherBuild;
    using Model::setOutSpaceWarning;
    using Model::setPrereqs;
    using Model::setStageIndex;
    using Model::setStageName;
    using Model::setStagesDone;
    using Model::setStallText;
    using Model::setState;
    void markRunDry() { setLastRunWasDry(true); }
};

}  // namespace kvn
