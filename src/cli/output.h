#pragma once

#include <QString>

// Plain writes to the standard streams: a closed reader loses the text, never the run.
namespace kvn::cli {

void writeTo(int fd, const QString& text);
void out(const QString& text);  // one line on standard output
void err(const QString& text);  // one line on standard error

}  // namespace kvn::cli
