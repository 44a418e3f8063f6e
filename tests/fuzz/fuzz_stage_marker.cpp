// The stage marker recogniser agrees with a plain, separately written reading of the
// marker grammar on every line, and never crashes.
#include "core/runner/stages.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// The Unicode space separators (general category Zs) and the horizontal tab.
bool blank(char16_t c) {
    return c == u'\t' || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

struct Reference {
    long long index;
    std::u16string name;
    bool alreadyDone;
};

std::optional<Reference> reference(const std::u16string& line) {
    if (line.empty() || line[0] != u'[') return std::nullopt;
    const size_t close = line.find(u']');
    if (close == std::u16string::npos) return std::nullopt;
    // Pieces between the brackets, split at '/', empty ones dropped.
    std::u16string pieces[3];
    int count = 0;
    std::u16string current;
    for (size_t i = 1; i <= close; ++i) {
        if (i == close || line[i] == u'/') {
            if (!current.empty()) {
                if (count == 3) return std::nullopt;
                pieces[count++] = current;
            }
            current.clear();
        } else {
            current += line[i];
        }
    }
    if (count != 2) return std::nullopt;
    const std::u16string& number = pieces[0];
    size_t at = 0;
    bool negative = false;
    if (number[0] == u'+' || number[0] == u'-') {
        negative = number[0] == u'-';
        at = 1;
    }
    if (at == number.size()) return std::nullopt;
    // Fits a signed 64-bit integer: compared as digit text against the limits.
    std::u16string digits = number.substr(at);
    for (char16_t c : digits)
        if (c < u'0' || c > u'9') return std::nullopt;
    const size_t firstNonZero = digits.find_first_not_of(u'0');
    digits = firstNonZero == std::u16string::npos ? u"0" : digits.substr(firstNonZero);
    const std::u16string limit = negative ? u"9223372036854775808" : u"9223372036854775807";
    if (digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit))
        return std::nullopt;
    unsigned long long magnitude = 0;
    for (char16_t c : digits) magnitude = magnitude * 10 + (c - u'0');
    const long long value = negative ? (long long)(0ULL - magnitude) : (long long)magnitude;

    size_t b = close + 1, e = line.size();
    while (b < e && blank(line[b])) ++b;
    while (e > b && blank(line[e - 1])) --e;
    const std::u16string rest = line.substr(b, e - b);
    const size_t colon = rest.find(u':');
    if (colon == std::u16string::npos) return std::nullopt;
    const std::u16string name = rest.substr(0, colon);
    static const char16_t* const names[] = {
        u"preflight", u"workspace", u"upstream", u"toolchain", u"import", u"control", u"lift",
        u"shaders",   u"runtime",   u"build",    u"fonts",     u"data",   u"app"};
    for (const char16_t* known : names)
        if (name == known) return Reference{value, name, rest.find(u"already done") != rest.npos};
    return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks how the rest becomes text: decoded UTF-8 (what the runner gives),
    // or raw UTF-16 code units (lone surrogates and all).
    if (size == 0) return 0;
    QString line;
    if (data[0] & 1) {
        line = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    } else {
        for (size_t i = 1; i + 1 < size; i += 2)
            line.append(QChar(char16_t(data[i] | data[i + 1] << 8)));
    }
    const std::optional<kvn::StageMarker> got = kvn::parseStageMarker(line);
    const std::optional<Reference> want = reference(line.toStdU16String());
    if (got.has_value() != want.has_value()) std::abort();
    if (!got) return 0;
    if (!line.startsWith(u'[')) std::abort();
    if (!kvn::stageNames().contains(got->name)) std::abort();
    if (got->index != want->index || got->name.toStdU16String() != want->name ||
        got->alreadyDone != want->alreadyDone)
        std::abort();
    return 0;
}
