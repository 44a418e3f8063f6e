#include "core/model/types.h"

namespace kvn {

QString stepTitle(Step s) {
    switch (s) {
    case Step::welcome: return QStringLiteral("Welcome");
    case Step::prereqs: return QStringLiteral("Prerequisites");
    case Step::files: return QStringLiteral("Game files");
    case Step::options: return QStringLiteral("Options");
    case Step::build: return QStringLiteral("Build");
    case Step::done: return QStringLiteral("Done");
    }
    return {};
}

std::optional<Step> stepFromRaw(qint64 raw) {
    if (raw < 0 || raw > 5) return std::nullopt;
    return static_cast<Step>(raw);
}

}  // namespace kvn
