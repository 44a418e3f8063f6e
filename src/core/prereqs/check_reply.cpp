/*
 * Decodes the reply all or nothing: two typed readers fetch the keys of one object at a time, and
 * the first failure drops the list built so far, so a caller gets a complete list or none.
 */
#include "core/prereqs/check_reply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

namespace kvn {

namespace {

bool takeString(const QJsonObject& o, const char* key, QString* out) {
    const QJsonValue v = o.value(QLatin1String(key));
    // The type is tested first because toString() would turn a number into an empty string without
    // a sign of failure.
    if (!v.isString()) return false;  // also missing (undefined) and null
    *out = v.toString();
    return true;
}

bool takeBool(const QJsonObject& o, const char* key, bool* out) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isBool()) return false;
    *out = v.toBool();
    return true;
}

}  // namespace

std::optional<QList<Prereq>> decodeCheckReply(const QByteArray& json) {
    QJsonParseError error;
    // The parser rejects anything but white space after the document (GarbageAtEnd).
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // An object at the top level parses without error, so being an array is a test of its own.
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;

    QList<Prereq> list;
    const QJsonArray array = doc.array();
    list.reserve(array.size());
    for (const QJsonValue& item : array) {
        if (!item.isObject()) return std::nullopt;
        const QJsonObject o = item.toObject();
        Prereq p;
        // The || chain stops at the first bad key.
        if (!takeString(o, "id", &p.id) || !takeString(o, "title", &p.title) ||
            !takeBool(o, "ok", &p.ok) || !takeBool(o, "required", &p.required) ||
            !takeString(o, "detail", &p.detail) || !takeString(o, "fix", &p.fix))
            return std::nullopt;
        list.append(p);
    }
    return list;
}

}  // namespace kvn
