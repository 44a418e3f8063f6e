#include "cli/output.h"

#include "core/platform/process.h"

#include <QByteArray>

#include <unistd.h>

namespace kvn::cli {

void writeTo(int fd, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    (void)proc::writeAll(fd, bytes.constData(), bytes.size());
}
void out(const QString& text) { writeTo(STDOUT_FILENO, text + QLatin1Char('\n')); }
void err(const QString& text) { writeTo(STDERR_FILENO, text + QLatin1Char('\n')); }

}  // namespace kvn::cli
