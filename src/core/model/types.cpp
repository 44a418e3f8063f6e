/*
 * Turns a wizard page into its translated title, and a raw number back into a page.
 */
#include "core/model/types.h"

#include <QCoreApplication>

namespace kvn {

QString stepTitle(Step s) {
    switch (s) {
    case Step::welcome: return QCoreApplication::translate("kvn::Step", "Welcome");
    case Step::prereqs: return QCoreApplication::translate("kvn::Step", "Prerequisites");
    case Step::files: return QCoreApplication::translate("kvn::Step", "Game files");
    case Step::options: return QCoreApplication::translate("kvn::Step", "Options");
    case Step::build: return QCoreApplication::translate("kvn::Step", "Build");
    case Step::done: return QCoreApplication::translate("kvn::Step", "Done");
    }
    // Reached only by a value outside the enumeration; the title is then empty.
    return {};
}

std::optional<Step> stepFromRaw(qint64 raw) {
    // Tested at 64 bits before the cast, so 4294967296 cannot wrap to page 0.
    if (raw < 0 || raw > 5) return std::nullopt;
    return static_cast<Step>(raw);
}

}  // namespace kvn
