#pragma once

#include "core/model/model.h"
#include "core/model/staged_model.h"
#include "core/model/types.h"

#include <QList>
#include <QSize>
#include <QString>

#include <functional>

namespace kvn::screenshot {

// The model the tool stages: no prerequisite check or build tool runs, so a shot fills the
// on-screen log and the fields only the model assigns itself.
using ShotModel = StagedModel;

// One command-line option that puts the model into a state before the window is grabbed.
// Add a row to the table in screenshot_states.cpp to support a new state.
struct StateOption {
    QString name;       // the option without its dashes, e.g. "state"
    QString valueName;  // empty: a flag without a value
    QString help;
    // Applies the option; returns false with a message in `error` for a bad value.
    std::function<bool(ShotModel& model, const QString& value, QString* error)> apply;
};

const QList<StateOption>& stateOptions();

// What a named shot may use besides the model: the run's private home folder (files made
// there are real, so the pages' checks of the file system see them) and the kit in use.
struct ShotContext {
    QString home;
    QString kit;  // the kit folder the window's artwork and font come from
    // Files and folders under the private home; they return the full path.
    QString file(const QString& relative, const QByteArray& content = "x") const;
    QString folder(const QString& relative) const;
};

// One picture of the set that `--all` writes: a page in a state at a window size.
struct Shot {
    QString name;  // the PNG's name without ".png"
    Step step;
    QSize size;
    // Puts the model into the shot's state. May set KVN_SETUP_KIT; the runner restores it.
    std::function<void(ShotModel& model, const ShotContext& context)> setUp;
    // The prerequisite check this shot starts (by coming on screen) is kept busy long
    // enough for the picture to show it running.
    bool slowCheck = false;
};

// Every page in its main states, in wizard order.
const QList<Shot>& allShots();

// The long log of a build at stage 5: markers, compiler chatter and "error: ..." lines.
QStringList runningLog();

}  // namespace kvn::screenshot
