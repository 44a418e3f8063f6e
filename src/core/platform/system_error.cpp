#include "core/platform/system_error.h"

#include <cstring>

namespace kvn {

namespace {
// strerror_r comes in two kinds: the XSI one fills the buffer (an unknown number too) and
// returns a status, the GNU one returns the text, which need not be in the buffer.
[[maybe_unused]] const char* chosenText(int, const char* buffer) { return buffer; }
[[maybe_unused]] const char* chosenText(const char* result, const char*) { return result; }
}  // namespace

QString systemErrorText(int error) {
    char buffer[256] = {};
    const char* text = chosenText(::strerror_r(error, buffer, sizeof buffer), buffer);
    if (!text || !*text) return QStringLiteral("Unknown error %1").arg(error);
    return QString::fromLocal8Bit(text);
}

}  // namespace kvn
