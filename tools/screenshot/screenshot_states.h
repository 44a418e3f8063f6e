#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace kvn {
class Model;
}

namespace kvn::screenshot {

// One command-line option that puts the model into a state before the window is grabbed.
// Add a row to the table in screenshot_states.cpp to support a new state.
struct StateOption {
    QString name;        // the option without its dashes, e.g. "state"
    QString valueName;   // empty: a flag without a value
    QString help;
    // Applies the option; returns false with a message in `error` for a bad value.
    std::function<bool(Model& model, const QString& value, QString* error)> apply;
};

const QList<StateOption>& stateOptions();

}  // namespace kvn::screenshot
