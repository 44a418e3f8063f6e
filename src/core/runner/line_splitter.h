#pragma once

#include "core/runner/utf8.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstring>

namespace kvn {

// Splits a byte stream into lines at LF (byte 10) only: a CR stays part of its line. Each
// line is decoded by decodeUtf8 (one U+FFFD per invalid sequence, a byte-order mark kept).
// Bytes after the last LF wait for the next chunk, so a character or a line split across
// reads comes out whole.
//
// What waits is bounded, so that a tool printing without line feeds cannot exhaust memory:
// a line that is rewritten with CR (progress) keeps only its last two rewrites once it
// reaches kMaxLineBytes, which is what a terminal would still show of it; a stretch without
// CR beyond the bound is cut there (at a character's start), the rest dropped up to the next
// CR or LF, and the line ends in kCutMark. The result does not depend on how the stream was
// cut into chunks. (The log file is written from the chunks, whole.)
class LineSplitter {
public:
    static constexpr qsizetype kMaxLineBytes = 4096;
    static constexpr char16_t kCutMark = 0x2026;  // "…"

    // Calls onLine(QString) for every line the chunk completes, in order. Lines that lie
    // wholly inside the chunk are decoded straight from it, without copying.
    template <class OnLine>
    void feed(QByteArrayView chunk, OnLine&& onLine) {
        const char* p = chunk.data();
        const char* const end = p + chunk.size();
        while (p < end) {
            const auto* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
            const char* const stop = lf ? lf : end;
            if (lf && m_pending.isEmpty() && !m_cut && lf - p <= kMaxLineBytes) {
                onLine(decodeUtf8(QByteArrayView(p, lf - p)));
            } else {
                append(p, stop);
                if (!lf) return;
                onLine(rest());
                clearRest();
            }
            p = stop + 1;
        }
    }

    QStringList feed(QByteArrayView chunk) {
        QStringList lines;
        feed(chunk, [&lines](QString&& line) { lines.append(std::move(line)); });
        return lines;
    }

    // Bytes received after the last LF.
    bool hasRest() const { return !m_pending.isEmpty() || m_cut; }
    // The decoded rest as it stands (the line being written, shown as it comes).
    QString rest() const {
        QString text = decodeUtf8(m_pending);
        if (m_cut) text.append(QChar(kCutMark));
        return text;
    }
    // The decoded rest, leaving the splitter empty.
    QString takeRest() {
        const QString text = rest();
        clearRest();
        m_pending.squeeze();
        return text;
    }

private:
    void clearRest() {
        m_pending.resize(0);  // keeps the capacity for the next partial line
        m_cut = false;
        m_dropping = false;
    }

    // Adds [p, end) to the pending line within the bound.
    void append(const char* p, const char* end) {
        while (p < end) {
            if (m_dropping) {
                const auto* cr = static_cast<const char*>(std::memchr(p, '\r', size_t(end - p)));
                if (!cr) return;
                // A rewrite begins: what was cut is overwritten from the row's start.
                m_dropping = false;
                m_pending.resize(0);
                p = cr;
            }
            const qsizetype room = kMaxLineBytes - m_pending.size();
            if (room == 0) {
                if (!dropOldRewrites()) cutHere();
                continue;
            }
            const qsizetype n = std::min<qsizetype>(room, end - p);
            m_pending.append(p, n);
            p += n;
        }
    }

    // Keeps the last two CR-separated rewrites; false when nothing could go.
    bool dropOldRewrites() {
        const qsizetype last = m_pending.lastIndexOf('\r');
        if (last < 0) return false;
        const qsizetype before = last > 0 ? m_pending.lastIndexOf('\r', last - 1) : -1;
        const qsizetype keepFrom = before >= 0 ? before + 1 : last + 1;
        if (keepFrom == 0) return false;
        m_pending.remove(0, keepFrom);
        return true;
    }

    // The bound is reached: the pending line ends at the start of its last character if that
    // character is incomplete, and the rest of this stretch is dropped.
    void cutHere() {
        qsizetype i = m_pending.size();
        qsizetype back = 0;
        while (i > 0 && back < 4 && (uchar(m_pending[i - 1]) & 0xc0) == 0x80) --i, ++back;
        if (i > 0) {
            const uchar lead = uchar(m_pending[i - 1]);
            const qsizetype length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
            if (length > back + 1) m_pending.truncate(i - 1);
        }
        m_cut = true;
        m_dropping = true;
    }

    QByteArray m_pending;
    bool m_cut = false;       // the pending line lost bytes to the bound
    bool m_dropping = false;  // bytes are dropped up to the next CR or LF
};

}  // namespace kvn
