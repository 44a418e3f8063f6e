// The check reply decoder never crashes, and whatever it accepts survives a round trip.
#include "core/prereqs/check_reply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>

// Decodes the raw fuzz bytes, writes the accepted entries back out as JSON and decodes that again,
// aborting if the second pass refuses them or yields different ones.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto decoded = kvn::decodeCheckReply(input);
    if (!decoded) return 0;
    // A field that decoding reads and the comparison below covers must be written here too, or
    // valid input could abort.
    QJsonArray array;
    for (const kvn::Prereq& p : *decoded)
        array.append(QJsonObject{{"id", p.id},
                                 {"title", p.title},
                                 {"ok", p.ok},
                                 {"required", p.required},
                                 {"detail", p.detail},
                                 {"fix", p.fix}});
    const auto again = kvn::decodeCheckReply(QJsonDocument(array).toJson());
    // Refusal is tested first, so neither optional is dereferenced empty.
    if (!again || *again != *decoded) std::abort();
    return 0;
}
