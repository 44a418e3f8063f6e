#pragma once

#include <QLabel>

namespace kvn {

// A label that assistive tools present as a heading (a page's title), named by its text.
class HeadingLabel : public QLabel {
    Q_OBJECT
public:
    explicit HeadingLabel(const QString& text, QWidget* parent = nullptr);
};

}  // namespace kvn
