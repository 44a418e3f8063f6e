#pragma once

#include "core/model/types.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace kvn {

// Decodes the build tool's check reply: exactly one JSON array of objects, each with the
// keys "id", "title", "detail", "fix" (strings) and "ok", "required" (booleans). A missing
// key, a null, a wrong type or anything before or after the array fails the whole reply;
// other keys are ignored. An empty array decodes to an empty list.
std::optional<QList<Prereq>> decodeCheckReply(const QByteArray& json);

}  // namespace kvn
