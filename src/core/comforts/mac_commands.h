#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The commands the macOS comforts run, kept apart from the class that runs them so that
// they can be checked on any system.
namespace kvn::mac {

inline const QString caffeinateProgram = QStringLiteral("/usr/bin/caffeinate");
inline const QString osascriptProgram = QStringLiteral("/usr/bin/osascript");

// Prevents idle sleep; tied to the build tool when its pid is known, so that the hold ends
// with the tool even if this app is killed before it can release it.
QStringList caffeinateArguments(qint64 toolPid);

// An AppleScript "display notification" line with both texts as quoted string literals.
QString notificationScript(const QString& title, const QString& body);

// A text as an AppleScript string literal: quotes and backslashes escaped, line breaks
// turned into spaces (a notification shows one paragraph anyway).
QString appleScriptString(const QString& text);

}  // namespace kvn::mac
