/*
 * Tags a widget through a dynamic Qt property, so QWidget needs no subclass.
 */
#include "gui/widgets/reveal_when_shown.h"

#include <QWidget>

namespace kvn {

const char* const kRevealWhenShownProperty = "kvnRevealWhenShown";

void revealWhenShown(QWidget* widget) { widget->setProperty(kRevealWhenShownProperty, true); }

}  // namespace kvn
