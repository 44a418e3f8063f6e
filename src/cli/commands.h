#pragma once

namespace kvn {
class Model;
}

// The commands of the terminal front end, each run to its end; the result is the exit status.
namespace kvn::cli {

struct Args;

// Waits for the model's prerequisite check (bounded by the check's own time limit).
void waitForCheck(Model& model);

int check(Model& model, const Args& args);
int build(Model& model, const Args& args);
int status(Model& model, const Args& args);
int report(Model& model, const Args& args);

}  // namespace kvn::cli
