#pragma once

#include "core/runner/utf8.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstring>

namespace kvn {

// Splits a byte stream into lines at LF (byte 10) only: a CR stays part of its line. Each
// line is decoded by decodeUtf8 (one U+FFFD per invalid sequence, a byte-order mark kept).
// Bytes after the last LF wait for the next chunk, so a character or a line split across
// reads comes out whole.
class LineSplitter {
public:
    // Calls onLine(QString) for every line the chunk completes, in order. Lines that lie
    // wholly inside the chunk are decoded straight from it, without copying.
    template <class OnLine>
    void feed(QByteArrayView chunk, OnLine&& onLine) {
        const char* p = chunk.data();
        const char* const end = p + chunk.size();
        while (p < end) {
            const auto* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
            if (!lf) {
                m_pending.append(p, end - p);
                return;
            }
            if (m_pending.isEmpty()) {
                onLine(decodeUtf8(QByteArrayView(p, lf - p)));
            } else {
                m_pending.append(p, lf - p);
                onLine(decodeUtf8(m_pending));
                m_pending.resize(0);  // keeps the capacity for the next partial line
            }
            p = lf + 1;
        }
    }

    QStringList feed(QByteArrayView chunk) {
        QStringList lines;
        feed(chunk, [&lines](QString&& line) { lines.append(std::move(line)); });
        return lines;
    }

    // Bytes received after the last LF.
    bool hasRest() const { return !m_pending.isEmpty(); }
    // The decoded rest, leaving the splitter empty.
    QString takeRest() {
        const QString rest = decodeUtf8(m_pending);
        m_pending.clear();
        return rest;
    }

private:
    QByteArray m_pending;
};

}  // namespace kvn
