#pragma once

namespace kvn {
class Model;
}

// The commands of the terminal front end, each run to its end; the result is the exit status.
namespace kvn::cli {

class GivenChoices;

int check(Model& model, bool json);
int build(Model& model, GivenChoices& given);
int status(Model& model, bool json);

}  // namespace kvn::cli
