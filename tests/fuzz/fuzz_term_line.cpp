// Any bytes, cut into any reads, come out of the terminal-line interpreter as rows with no
// escape or control character, runs inside their row, and rows of bounded size.
#include "core/runner/line_splitter.h"
#include "core/runner/term_line.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(const kvn::TermRow& row, qsizetype rawSize) {
    for (QChar c : row.text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f)) std::abort();
    }
    if (row.text.size() > rawSize * 9 + 16) std::abort();
    int end = 0;
    for (const kvn::TermRun& r : row.runs) {
        if (r.length <= 0 || r.start < end || r.start + r.length > row.text.size()) std::abort();
        if (r.style.isDefault()) std::abort();
        end = r.start + r.length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const qsizetype chunk = 1 + data[0] % 16;
    const QByteArrayView stream(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    kvn::LineSplitter splitter;
    kvn::TermInterpreter term;
    for (qsizetype at = 0; at < stream.size(); at += chunk)
        splitter.feed(stream.sliced(at, std::min(chunk, stream.size() - at)),
                      [&](const QString& line) { check(term.line(line), line.size()); });
    if (splitter.hasRest()) {
        const QString rest = splitter.takeRest();
        check(term.line(rest), rest.size());
    }
    return 0;
}
