#include "cli/console.h"

#include "core/platform/process.h"

#include <QByteArray>

#include <sys/ioctl.h>
#include <unistd.h>

namespace kvn::cli {

namespace {
const QByteArray kEraseLine = QByteArrayLiteral("\r\x1b[K");
constexpr int kBarWidth = 20;
}  // namespace

QString progressText(const BuildState& state, qint64 stageIndex, const QString& stageName,
                     int stagesDone, int width) {
    QString text;
    if (state.is(BuildState::Kind::cancelling))
        text = QStringLiteral("Stopping after the current step...");
    else if (stageName.isEmpty())
        text = QStringLiteral("Starting...");
    else
        text = QStringLiteral("Stage ") + QString::number(stageIndex) + QStringLiteral(" of 13: ") +
               stageName;

    const int done = qBound(0, stagesDone, 13);
    const int filled = done * kBarWidth / 13;
    const QString bar = QStringLiteral("  [") + QString(filled, QLatin1Char('#')) +
                        QString(kBarWidth - filled, QLatin1Char('-')) + QStringLiteral("] ") +
                        QString::number(done * 100 / 13).rightJustified(3) + QLatin1Char('%');
    // The last column stays free: writing into it makes some terminals wrap at once.
    const int room = width - 1;
    if (text.size() + bar.size() <= room) return text + bar;
    if (bar.size() + 4 <= room)
        return text.left(room - bar.size() - 3) + QStringLiteral("...") + bar;
    return text.left(qMax(0, room));
}

Console::Console(int fd) : m_fd(fd) {
    const QByteArray term = qgetenv("TERM");
    m_terminal = ::isatty(fd) == 1 && term != "dumb";
}

int Console::width() const {
    winsize size = {};
    if (::ioctl(m_fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

void Console::write(const QByteArray& bytes) const {
    // A closed terminal or reader loses the output, never the run.
    (void)proc::writeAll(m_fd, bytes.constData(), bytes.size());
}

void Console::line(const QString& text) {
    QByteArray bytes;
    if (m_terminal && !m_status.isEmpty()) bytes += kEraseLine;
    bytes += text.toUtf8();
    bytes += '\n';
    if (m_terminal && !m_status.isEmpty()) bytes += m_status.toUtf8();
    write(bytes);
}

void Console::setStatus(const QString& text) {
    if (!m_terminal || text == m_status) return;
    m_status = text;
    write(kEraseLine + text.toUtf8());
}

void Console::clearStatus() {
    if (!m_terminal || m_status.isEmpty()) return;
    m_status.clear();
    write(kEraseLine);
}

}  // namespace kvn::cli
