#pragma once

#include <QString>

class QWidget;

namespace kvn {

// Where a page starts for the keyboard and for assistive tools. The page's heading (or
// the control set with setPageStart) takes the focus without joining the Tab chain, and
// says `where`, the page's first sentence and `extra` as its description.
void focusPageStart(QWidget* page, const QString& where, const QString& extra = {});
void setPageStart(QWidget* page, QWidget* start);

// The first sentence of a text (up to and with its first full stop).
QString firstSentence(const QString& text);

}  // namespace kvn
