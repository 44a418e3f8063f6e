#include "model/model.h"

// Placeholder until the prerequisite check lands.
namespace kvn {

void Model::refresh() {}
void Model::install(const Prereq&) {}
void Model::openInTerminal(const QString&) {}

}  // namespace kvn
