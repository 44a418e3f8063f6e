// The chunk-to-lines splitter gives the same lines and the same rest however the bytes are
// cut into chunks, and, for a stream within the line bound, the same as decoding the whole
// stream at once and splitting at LF.
#include "core/runner/line_splitter.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace {

struct Result {
    QStringList lines;
    QString rest;
    bool operator==(const Result&) const = default;
};

template <class Cuts>
Result split(QByteArrayView bytes, Cuts nextCut) {
    kvn::LineSplitter s;
    Result r;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype n = qMin(nextCut(), bytes.size() - at);
        r.lines += s.feed(bytes.sliced(at, n));
        at += n;
    }
    r.rest = s.takeRest();
    if (s.hasRest()) std::abort();  // takeRest leaves it empty
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first bytes, cycled, give the chunk sizes; the whole input is the stream.
    if (size < 2) return 0;
    const size_t cutBytes = 1 + data[0] % 8;
    if (size <= cutBytes) return 0;
    const QByteArrayView stream(reinterpret_cast<const char*>(data + 1 + cutBytes),
                                qsizetype(size - 1 - cutBytes));
    size_t next = 0;
    const Result varied =
        split(stream, [&] { return qsizetype(1 + data[1 + next++ % cutBytes] % 17); });
    const Result oneChunk = split(stream, [&] { return stream.size(); });
    const Result byByte = split(stream, [] { return qsizetype(1); });

    Result oneShot;
    oneShot.lines = kvn::decodeUtf8(stream).split(u'\n');
    oneShot.rest = oneShot.lines.takeLast();

    if (!(varied == oneChunk) || !(byByte == oneChunk)) std::abort();
    if (stream.size() <= kvn::LineSplitter::kMaxLineBytes && !(oneShot == oneChunk)) std::abort();
    return 0;
}
