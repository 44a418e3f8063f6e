#pragma once

class QWidget;

namespace kvn {

// Marks a widget that the page area scrolls into view whenever it appears (a message that
// explains why the page cannot go on must never be out of sight).
void revealWhenShown(QWidget* widget);
extern const char* const kRevealWhenShownProperty;

}  // namespace kvn
