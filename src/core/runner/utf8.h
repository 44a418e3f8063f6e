#pragma once

#include <QByteArrayView>
#include <QString>

namespace kvn {

// Decodes UTF-8 for display: every maximal invalid sequence becomes one U+FFFD (the rule
// browsers and most runtimes follow, so a cut character shows as one mark, not one per
// byte), and a byte-order mark is kept as U+FEFF wherever it is, also at the start.
QString decodeUtf8(QByteArrayView bytes);

}  // namespace kvn
