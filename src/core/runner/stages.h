#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

#include <optional>

namespace kvn {

// How many stages the build tool has: the length of stageNames().
inline constexpr int kStageCount = 13;

// The build tool's stages, in the order of the chips on the Build page.
const QStringList& stageNames();
// A stage's name as the window shows it: in the user's language where there is a
// translation, else the tool's own name. The log and the command line keep the tool's.
QString stageTitle(const QString& name);

// A recognised stage marker line: "[4/13] toolchain: configuring".
struct StageMarker {
    qint64 index = 0;          // the number the tool gave the stage (the total is never read)
    QString name;              // one of stageNames(), shared with that list
    bool alreadyDone = false;  // the tool skipped the stage because an earlier run did it
};

// Recognises a marker; anything else (most lines) gives nothing. Pure, so it can be
// exercised on its own with arbitrary input.
std::optional<StageMarker> parseStageMarker(QStringView line);

// The same, ruling out most lines on their first character without a call: it runs on
// every line of the output.
inline std::optional<StageMarker> parseStageMarkerQuick(QStringView line) {
    if (line.isEmpty() || line.front() != u'[') return std::nullopt;
    return parseStageMarker(line);
}

}  // namespace kvn
