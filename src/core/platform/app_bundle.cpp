/*
 * Finds a bundle's executable by streaming through its Info.plist and stopping at the first
 * top-level entry that names it.
 */
#include "core/platform/app_bundle.h"

#include <QFile>
#include <QXmlStreamReader>

namespace kvn {

QString bundleExecutable(const QString& bundlePath) {
    QFile plist(bundlePath + QStringLiteral("/Contents/Info.plist"));
    if (!plist.open(QIODevice::ReadOnly)) return {};
    // An XML property list: the <string> that follows <key>CFBundleExecutable</key> in the
    // top-level dictionary.
    QXmlStreamReader xml(&plist);
    // Open elements, counting the current one: plist is 1, its dict 2, that dict's keys and values
    // 3. The keys of a nested dictionary are at 4 and are passed over.
    int depth = 0;
    bool nextIsName = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const auto name = xml.name();
            if (depth == 3 && name == QLatin1String("key")) {
                nextIsName = xml.readElementText() == QLatin1String("CFBundleExecutable");
                // readElementText has already consumed the closing tag, so the EndElement branch
                // will not count it.
                --depth;
            } else if (depth == 3 && nextIsName) {
                if (name != QLatin1String("string")) return {};
                const QString exe = xml.readElementText().trimmed();
                // A file name inside Contents/MacOS, never a path leading elsewhere.
                if (exe.isEmpty() || exe.contains(QLatin1Char('/')) || exe == QLatin1String("..") ||
                    exe == QLatin1String("."))
                    return {};
                return bundlePath + QStringLiteral("/Contents/MacOS/") + exe;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // Malformed XML ends up here too, since atEnd() is also true after a parse error.
    return {};
}

}  // namespace kvn
