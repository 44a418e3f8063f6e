#include "core/runner/utf8.h"

#include <QStringDecoder>

namespace kvn {

namespace {

bool startsWithByteOrderMark(QByteArrayView bytes) {
    return bytes.size() >= 3 && uchar(bytes[0]) == 0xEF && uchar(bytes[1]) == 0xBB &&
           uchar(bytes[2]) == 0xBF;
}

}  // namespace

QString decodeUtf8(QByteArrayView bytes) {
    // Qt's own decoder agrees on valid text except that it drops a leading mark. It says
    // when the text was not valid, so valid text (nearly all of it) is read once.
    if (!startsWithByteOrderMark(bytes)) {
        QStringDecoder qt(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = qt.decode(bytes);
        if (!qt.hasError()) return text;
    }

    QString out;
    out.reserve(bytes.size());
    const auto emitPoint = [&out](char32_t cp) {
        if (cp > 0xFFFF) {
            out.append(QChar(QChar::highSurrogate(cp)));
            out.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            out.append(QChar(char16_t(cp)));
        }
    };
    char32_t cp = 0;
    int needed = 0;
    uchar lower = 0x80;
    uchar upper = 0xBF;
    for (qsizetype i = 0; i < bytes.size();) {
        const uchar b = uchar(bytes[i]);
        if (needed == 0) {
            ++i;
            if (b < 0x80) {
                out.append(QChar(char16_t(b)));
            } else if (b >= 0xC2 && b <= 0xDF) {
                needed = 1;
                cp = b & 0x1F;
            } else if (b >= 0xE0 && b <= 0xEF) {
                // No overlong forms (E0) and no surrogates (ED).
                if (b == 0xE0) lower = 0xA0;
                if (b == 0xED) upper = 0x9F;
                needed = 2;
                cp = b & 0x0F;
            } else if (b >= 0xF0 && b <= 0xF4) {
                // No overlong forms (F0) and nothing above U+10FFFF (F4).
                if (b == 0xF0) lower = 0x90;
                if (b == 0xF4) upper = 0x8F;
                needed = 3;
                cp = b & 0x07;
            } else {
                out.append(QChar::ReplacementCharacter);
            }
            continue;
        }
        if (b < lower || b > upper) {
            // The sequence so far is one mark; this byte starts afresh.
            out.append(QChar::ReplacementCharacter);
            needed = 0;
            lower = 0x80;
            upper = 0xBF;
            continue;
        }
        ++i;
        lower = 0x80;
        upper = 0xBF;
        cp = (cp << 6) | (b & 0x3F);
        if (--needed == 0) emitPoint(cp);
    }
    if (needed != 0) out.append(QChar::ReplacementCharacter);
    return out;
}

}  // namespace kvn
