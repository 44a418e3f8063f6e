#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

// The assistant's one look: colours, the display font and its registration.
namespace kvn::Theme {

// Name of the display font: "Helvetica-Bold" until registerFonts() finds the kit's font.
QString titleFontName();
void setTitleFontName(const QString& name);

QColor accent();  // sRGB 0.36, 0.78, 1.0
QColor panel();   // black at 0.55
// Font sizes are the design's points, which are device-independent pixels: a 16 here is
// 16 pixels high at the system's standard text size, and larger with the user's larger
// text (see fontPoints).
QFont title(qreal pointSize);  // the display font at a size, read afresh at every call

// The system font at a size and weight (optionally monospaced), for the pages.
QFont system(qreal pointSize, QFont::Weight weight = QFont::Normal, bool monospaced = false);

// The Qt point size for text of `size` device-independent pixels on this screen, times the
// user's text scale (textScale).
qreal fontPoints(qreal size);
// The user's text scale: the screen's logical dpi over the platform's standard one
// (PlatformTable::textBaseDpi), kept between 1 and kMaxTextScale, where the pages still hold
// their text (they scroll; fixed shapes such as the sidebar's markers keep it inside).
qreal textScale();
qreal textScaleFor(qreal logicalDpi, qreal baseDpi);
constexpr qreal kMaxTextScale = 1.5;

// Registers launcherAssets/Baloo2-Bold.ttf and takes the first family the file provides.
// Without the file (or with one Qt cannot read) the name stays as it was.
void registerFonts();

// Colours the pages name: the system green and orange and gray, white at an opacity.
QColor green();
QColor orange();
QColor gray();
QColor white(qreal opacity = 1.0);

// The dark palette of the window: white text and symbols on dark controls. ContentView
// sets it on itself so that everything below it inherits white as the default text colour.
QPalette darkPalette();
// Application-wide look: the Fusion style (so that the dark palette is honoured on every
// platform) and the dark palette. Call once after the QApplication exists.
void applyApplicationLook();

}  // namespace kvn::Theme
