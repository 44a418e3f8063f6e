#pragma once

#include "core/model/types.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kvn {

// What a problem report is made of; the caller gathers it from the model.
struct ProblemReportInput {
    QString stageName;  // the stage the run stopped in; empty before the first marker
    qint64 stageIndex = 0;
    qint32 exitStatus = 0;
    QStringList lines;  // the run's output lines, oldest first
    QString nsp, keys, titleKeys, fonts, out, renderRes;
    QList<Prereq> prereqs;
    QString appVersion, kitVersion, osVersion;
    QString home;  // the user's home folder, for writing "~"
};

// Plain text for the clipboard after a failed run: the failing stage, the exit status, the
// first line beginning with "error", the last 50 lines, the options (game files by file
// name only, folders under the home folder with "~"), the prerequisites and the versions.
// The whole text is scrubbed the same way, so the report never carries the paths to the
// user's game files or the home folder: each chosen path, as given and as it resolves
// (symbolic links followed), becomes what the options show for it, and the home folder, as
// given and as it resolves, with or without a trailing slash, becomes "~" wherever it stands
// as a whole folder name. Resolving touches the file system: call it off the main thread.
QString problemReport(const ProblemReportInput& input);

// The path with the home folder written as "~" (only a whole leading folder matches).
QString withTilde(const QString& path, const QString& home);

}  // namespace kvn
