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

namespace detail {
// The marker after its opening bracket has been seen; parseStageMarker() below is the way in.
std::optional<StageMarker> parseStageMarkerFrom(QStringView line);
}  // namespace detail

// Recognises a marker; anything else (most lines) gives nothing. Pure, so it can be
// exercised on its own with arbitrary input. Inline because it runs on every line of the
// output, and most lines are ruled out on their first character without a call.
inline std::optional<StageMarker> parseStageMarker(QStringView line) {
    if (line.isEmpty() || line.front() != u'[') return std::nullopt;
    return detail::parseStageMarkerFrom(line);
}

}  // namespace kvn
