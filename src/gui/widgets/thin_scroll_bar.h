#pragma once

class QScrollBar;

namespace kvn {

// The thin, translucent vertical scroll bar of the page area and the log panel.
void styleThinScrollBar(QScrollBar* bar);

}  // namespace kvn
