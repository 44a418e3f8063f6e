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

// Speaks a short message through assistive tools, for a change that moves no focus (a
// stage reached, a notice shown, a confirmation): a hidden notification of the window is
// shown with the text, which screen readers read out as it appears. Messages keep their
// order, a few at most wait (older ones are dropped, never a flood), and the same text
// given again while it waits is said once.
void announce(QWidget* from, const QString& text);

// Where a page starts for the keyboard and for assistive tools. The page's heading (or
// the control set with setPageStart) takes the focus without joining the Tab chain, and
// says `where`, the page's first sentence and `extra` as its description.
void focusPageStart(QWidget* page, const QString& where, const QString& extra = {});
void setPageStart(QWidget* page, QWidget* start);

// The first sentence of a text (up to and with its first full stop).
QString firstSentence(const QString& text);

// A label that assistive tools present as a heading (a page's title).
class HeadingLabel : public QLabel {
    Q_OBJECT
public:
    explicit HeadingLabel(const QString& text, QWidget* parent = nullptr);
};

}  // namespace kvn
