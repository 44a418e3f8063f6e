#include "build/build_run.h"
#include "model/model.h"

// Placeholder until the build runner lands.
namespace kvn {

QStringList Model::helperArgs(const QString&) const { return {}; }
void Model::startBuild() {}
void Model::cancel() {}
void Model::parseStage(const QString&) {}
void Model::finished(qint32) {}
void Model::openApp() {}
void Model::moveToApplications() {}
bool Model::runInProgress() const { return false; }

}  // namespace kvn
