#include "core/runner/stages.h"

#include <QChar>
#include <QCoreApplication>
#include <QLatin1String>

#include <limits>

namespace kvn {

// QT_TRANSLATE_NOOP only marks the literals for translation and leaves them in English, which the
// exact comparison in parseStageMarker() needs. The context string must stay equal to the one
// stageTitle() looks up.
const QStringList& stageNames() {
    static const QStringList names{
        QStringLiteral(QT_TRANSLATE_NOOP("kvn::Stages", "preflight")),
        QStringLiteral(QT_TRANSLATE_NOOP("kvn::Stages", "workspace")),
        QStringLiteral(QT_TRANSLATE_NOOP("kvn::Stages", "upstream")),
        QStringLiteral(QT_TRANSLATE_NOOP("kvn::Stages", "toolchain")),
        QStringLiteral(QT_TRANSLATE_NOOP("kvn::Stages", "import")),
        QStringLiteral(QT_TRANSLATE_NOOP("kvn::Stages", "control")),
        QStringLiteral(QT_TRANSLATE_NOOP("kvn::Stages", "lift")),
        QStringLiteral(QT_TRANSLATE_NOOP("kvn::Stages", "shaders")),
        QStringLiteral(QT_TRANSLATE_NOOP("kvn::Stages", "runtime")),
        QStringLiteral(QT_TRANSLATE_NOOP("kvn::Stages", "build")),
        QStringLiteral(QT_TRANSLATE_NOOP("kvn::Stages", "fonts")),
        QStringLiteral(QT_TRANSLATE_NOOP("kvn::Stages", "data")),
        QStringLiteral(QT_TRANSLATE_NOOP("kvn::Stages", "app")),
    };
    Q_ASSERT(names.size() == kStageCount);
    return names;
}

QString stageTitle(const QString& name) {
    return QCoreApplication::translate("kvn::Stages", name.toUtf8().constData());
}

namespace {

// Digits with an optional leading sign, nothing else, fitting a signed 64-bit integer.
std::optional<qint64> parseIndex(QStringView s) {
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    // An empty piece or a lone sign is no number.
    if (i == s.size()) return std::nullopt;
    constexpr quint64 maxPositive = quint64(std::numeric_limits<qint64>::max());
    // The negative range reaches one further than the positive one.
    const quint64 limit = negative ? maxPositive + 1 : maxPositive;
    quint64 value = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        const quint64 digit = c - u'0';
        // Tested before multiplying, so `value` never passes the limit: after 922337203685477580 a
        // positive number may end in 7 but not in 8.
        if (value > (limit - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    // The smallest value has no positive counterpart in qint64, so it can't be reached by
    // negating.
    if (negative)
        return value == maxPositive + 1 ? std::numeric_limits<qint64>::min() : -qint64(value);
    return qint64(value);
}

// Blanks trimmed from the rest of a marker: the Unicode space separators and the tab, but
// not CR, so that a CRLF line still carries its CR in the message.
bool isBlank(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

QStringView trimBlanks(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return s.sliced(b, e - b);
}

}  // namespace

std::optional<StageMarker> detail::parseStageMarkerFrom(QStringView line) {
    const qsizetype close = line.indexOf(u']');
    if (close < 0) return std::nullopt;

    const QStringView inside = line.sliced(1, close - 1);
    QStringView first;
    int pieces = 0;
    for (QStringView piece : inside.tokenize(u'/', Qt::SkipEmptyParts)) {
        if (++pieces == 1) first = piece;
        if (pieces > 2) return std::nullopt;
    }
    if (pieces != 2) return std::nullopt;
    const std::optional<qint64> index = parseIndex(first);
    if (!index) return std::nullopt;

    const QStringView rest = trimBlanks(line.sliced(close + 1));
    const qsizetype colon = rest.indexOf(u':');
    if (colon < 0) return std::nullopt;
    const QStringView name = rest.first(colon);
    const QStringList& names = stageNames();
    for (const QString& known : names) {
        if (known == name) {
            return StageMarker{*index, known, rest.contains(QLatin1String("already done"))};
        }
    }
    return std::nullopt;
}

}  // namespace kvn
