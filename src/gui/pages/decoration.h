#pragma once

class QWidget;

namespace kvn {

// Marks `child` as decoration (a symbol beside a text that says it all): assistive tools
// do not find it under its parent.
void markDecorative(QWidget* child);

}  // namespace kvn
