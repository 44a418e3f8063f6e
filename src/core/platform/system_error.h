#pragma once

#include <QString>

namespace kvn {

// The system's own text for an errno value ("No space left on device"), for messages. Safe
// to call from any thread.
QString systemErrorText(int error);

}  // namespace kvn
