/*
 * Rewrites text so that characters which draw nothing, reorder it or control a terminal show up as
 * escapes. The loop joins surrogate pairs into one code point, then picks the first matching case;
 * the rest is copied unchanged.
 */
#include "core/prereqs/visible_text.h"

#include <QChar>

namespace kvn {

namespace {

QString hex(char32_t c, int digits) { return QString::number(c, 16).rightJustified(digits, u'0'); }

bool hidden(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Other_Format:         // bidirectional overrides, zero-width characters, ...
    case QChar::Separator_Line:       // U+2028
    case QChar::Separator_Paragraph:  // U+2029
    case QChar::Other_Surrogate:      // half of a pair, alone
        return true;
    default:
        // The Mongolian vowel separator and the Hangul fillers are drawn as nothing.
        return c == 0x180E || c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0;
    }
}

}  // namespace

QString visibleText(const QString& text, LineFeeds lineFeeds) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        qsizetype units = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            units = 2;
        }
        // Line feed, tab and carriage return come before the control range, which would otherwise
        // turn them into \x0a, \x09 and \x0d.
        if (c == u'\n' && lineFeeds == LineFeeds::shown) {
            out += QLatin1String("\\n");
        } else if (c == u'\n' || c == u'\t') {
            out += QChar(c);
        } else if (c == u'\r') {
            out += QLatin1String("\\r");
        } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            out += QLatin1String("\\x") + hex(c, 2);
        } else if (hidden(c)) {
            out += c > 0xFFFF ? QLatin1String("\\U") + hex(c, 8) : QLatin1String("\\u") + hex(c, 4);
        } else {
            out += text.mid(i, units);
        }
        // The loop itself steps over one unit, so only a pair adds another.
        i += units - 1;
    }
    return out;
}

}  // namespace kvn
