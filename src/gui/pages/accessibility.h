#pragma once

#include <QLabel>

namespace kvn {

// What assistive tools find in the widgets that paint their own content: the stage chips
// (one item per stage, with its state), page headings, the build log (read-only text, as
// it is drawn), and the window's own buttons in the frameless top strip. Installed once per process; calling it again does nothing.
void installAccessibleViews();

// Marks `child` as decoration (a symbol beside a text that says it all): assistive tools
// do not find it under its parent.
void markDecorative(QWidget* child);

// A label that assistive tools present as a heading (a page's title).
class HeadingLabel : public QLabel {
    Q_OBJECT
public:
    explicit HeadingLabel(const QString& text, QWidget* parent = nullptr);
};

}  // namespace kvn
