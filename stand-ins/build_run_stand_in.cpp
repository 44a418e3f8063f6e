// Stand-in used only while the build runner is not on this branch, so that the core links
// and the window can be built and tested. Every operation does nothing.
#include "model/model.h"

namespace kvn {

QStringList Model::helperArgs(const QString&) const { return {}; }
void Model::startBuild() {}
void Model::cancel() {}
void Model::parseStage(const QString&) {}
void Model::openApp() {}
void Model::moveToApplications() {}
bool Model::runInProgress() const { return false; }
void Model::finished(qint32) {}

}  // namespace kvn
