/*
 * Renders named vector symbols into transparent pixmaps. One table maps each name to a drawing
 * function; symbolPixmap looks the name up, sets up a painter whose coordinates are scaled to the
 * 24-unit box, and hands it over with the colour. The drawing functions therefore know nothing of
 * the final size or pixel ratio. The name queries read the same table, so a new symbol needs just
 * a drawing function and a table entry.
 */
#include "gui/widgets/symbols.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QtMath>

#include <functional>

namespace kvn {

namespace {

// Every symbol is drawn in a 24 by 24 box with round caps and joins, in one colour.
using Drawing = std::function<void(QPainter&, const QColor&)>;

constexpr qreal kLine = 1.9;  // outline width of the line symbols

QPen linePen(const QColor& c, qreal width = kLine) {
    return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QPainterPath checkPath() {
    QPainterPath p;
    p.moveTo(6.5, 12.5);
    p.lineTo(10.5, 16.5);
    p.lineTo(17.5, 7.5);
    return p;
}

// Turns a line into the closed outline of its stroke, because an open line has no area that could
// be subtracted from a shape.
QPainterPath strokeOf(const QPainterPath& path, qreal width) {
    QPainterPathStroker s;
    s.setWidth(width);
    s.setCapStyle(Qt::RoundCap);
    s.setJoinStyle(Qt::RoundJoin);
    return s.createStroke(path);
}

// A filled disc with a glyph cut out of it, so that whatever lies behind shows through.
void discWithCutout(QPainter& p, const QColor& c, const QPainterPath& glyph) {
    QPainterPath disc;
    disc.addEllipse(QPointF(12, 12), 10.5, 10.5);
    // The glyph is subtracted from the path before filling, so its pixels are never painted and no
    // background colour has to be known. With radius 10.5 the disc spans 1.5 to 22.5 of the box.
    p.fillPath(disc.subtracted(strokeOf(glyph, 2.6)), c);
}

void drawCheckmark(QPainter& p, const QColor& c) {
    QPainterPath path;
    path.moveTo(4.5, 12.5);
    path.lineTo(9.5, 18);
    path.lineTo(19.5, 5.5);
    p.setPen(linePen(c, 3.2));
    p.drawPath(path);
}

void drawCheckCircle(QPainter& p, const QColor& c) { discWithCutout(p, c, checkPath()); }

void drawXCircle(QPainter& p, const QColor& c) {
    QPainterPath x;
    x.moveTo(8.5, 8.5);
    x.lineTo(15.5, 15.5);
    x.moveTo(15.5, 8.5);
    x.lineTo(8.5, 15.5);
    discWithCutout(p, c, x);
}

void drawShippingBox(QPainter& p, const QColor& c) {
    p.setPen(linePen(c));
    const QPolygonF outline{{12, 2.5}, {20.5, 7}, {20.5, 17}, {12, 21.5}, {3.5, 17}, {3.5, 7}};
    p.drawPolygon(outline);
    // The front edges of the lid meet at (12, 11.5), where the vertical edge between the two side
    // faces begins.
    p.drawPolyline(QPolygonF{{3.5, 7}, {12, 11.5}, {20.5, 7}});
    p.drawLine(QPointF(12, 11.5), QPointF(12, 21.5));
    p.drawLine(QPointF(7.75, 4.75), QPointF(16.25, 9.25));  // the tape across the lid
}

void drawOpticalDisc(QPainter& p, const QColor& c) {
    p.setPen(linePen(c));
    p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
    p.drawEllipse(QPointF(12, 12), 2.5, 2.5);
    QPainterPath glint;  // a reflection on the upper left of the disc
    const QRectF r(12 - 6, 12 - 6, 12, 12);
    // Moving to the arc's start first avoids a line leading into it. Angles run counter-clockwise
    // from three o'clock, so the arc covers 110 to 165 degrees.
    glint.arcMoveTo(r, 110);
    glint.arcTo(r, 110, 55);
    p.drawPath(glint);
}

void drawLockShield(QPainter& p, const QColor& c) {
    QPainterPath shield;
    shield.moveTo(12, 2.5);
    shield.lineTo(19.5, 5.5);
    shield.lineTo(19.5, 11);
    shield.cubicTo(19.5, 16, 16, 19.7, 12, 21.5);
    // Mirrors the curve before it about x = 12, so a change to one side's control points must be
    // made on the other too.
    shield.cubicTo(8, 19.7, 4.5, 16, 4.5, 11);
    shield.lineTo(4.5, 5.5);
    shield.closeSubpath();
    p.setPen(linePen(c));
    p.drawPath(shield);
    // The lock: a solid body and an arched shackle.
    QPainterPath body;
    body.addRoundedRect(QRectF(8.8, 11.2, 6.4, 5.2), 1.2, 1.2);
    p.fillPath(body, c);
    QPainterPath shackle;
    shackle.moveTo(10.2, 11.4);
    shackle.lineTo(10.2, 9.6);
    // Starts at the left end (180 degrees) and sweeps clockwise over the top to (13.8, 9.6),
    // joining the two straight legs.
    shackle.arcTo(QRectF(10.2, 7.8, 3.6, 3.6), 180, -180);
    shackle.lineTo(13.8, 11.4);
    p.setPen(linePen(c, 1.5));
    p.drawPath(shackle);
}

void drawClock(QPainter& p, const QColor& c) {
    p.setPen(linePen(c));
    p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
    p.drawPolyline(QPolygonF{{12, 6.5}, {12, 12}, {15.8, 14.3}});
}

void drawWarningTriangle(QPainter& p, const QColor& c) {
    p.setPen(linePen(c));
    p.drawPolygon(QPolygonF{{12, 3}, {21.5, 20}, {2.5, 20}});
    p.setPen(linePen(c, 2.2));
    p.drawLine(QPointF(12, 9.2), QPointF(12, 13.8));
    // Without a pen the dot keeps its radius of 1.25; the 2.2-wide pen would add 1.1 all round.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(12, 16.9), 1.25, 1.25);
}

void drawExternalDrive(QPainter& p, const QColor& c) {
    p.setPen(linePen(c));
    p.drawRoundedRect(QRectF(2.5, 7, 19, 10.5), 2.6, 2.6);
    p.drawLine(QPointF(2.5, 12.8), QPointF(21.5, 12.8));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(17.8, 15.2), 1.0, 1.0);
}

void drawRaisedHand(QPainter& p, const QColor& c) {
    // The outline of a palm with four fingers and a thumb, made as one united shape.
    auto capsule = [](qreal x, qreal top, qreal bottom, qreal w) {
        QPainterPath cap;
        // A corner radius of half the width rounds the ends fully; x is the centre line, not the
        // left edge.
        cap.addRoundedRect(QRectF(x - w / 2, top, w, bottom - top), w / 2, w / 2);
        return cap;
    };
    QPainterPath hand;
    hand.addRoundedRect(QRectF(6.3, 10.5, 12.2, 11), 4.5, 4.5);
    // Uniting the shapes removes the edges inside them, so that the pen draws one outer contour
    // instead of overlapping fingers.
    hand = hand.united(capsule(8.0, 5.0, 14.0, 2.9));
    hand = hand.united(capsule(11.0, 2.8, 13.0, 2.9));
    hand = hand.united(capsule(14.0, 3.5, 13.0, 2.9));
    hand = hand.united(capsule(16.9, 5.8, 14.0, 2.9));
    // Built with its top at the origin, so that the rotation turns it about that end.
    QPainterPath thumb = capsule(0, 0, 7.5, 2.9);
    QTransform t;
    // Qt applies the later call to the points first: the thumb is rotated about the origin, then
    // moved into place.
    t.translate(6.2, 12.5);
    t.rotate(-38);
    hand = hand.united(t.map(thumb));
    p.setPen(linePen(c, 1.6));
    p.drawPath(hand.simplified());
}

void drawArrowClockwise(QPainter& p, const QColor& c) {
    const QPointF centre(12, 12.5);
    const qreal r = 8;
    const QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    const qreal start = 60, sweep = -315;  // clockwise on screen, a gap at the top right
    QPainterPath arc;
    arc.arcMoveTo(box, start);
    arc.arcTo(box, start, sweep);
    p.setPen(linePen(c));
    p.drawPath(arc);
    // The arrowhead at the end, pointing on in the clockwise direction.
    const qreal end = qDegreesToRadians(start + sweep);
    // The arc ends at 60 - 315 = -255 degrees, the same direction as 105, which puts this point
    // near (9.9, 4.8). The sine is subtracted because y grows downwards on screen.
    const QPointF tip(centre.x() + r * qCos(end), centre.y() - r * qSin(end));
    const QPointF dir(qSin(end), qCos(end));  // clockwise tangent on screen
    const QPointF normal(-dir.y(), dir.x());
    const qreal len = 4.2, half = 3.3;
    // The head is 4.2 long and 6.6 wide at its base: its point lies 2.2 beyond the arc's end and
    // its base 2.0 behind it, covering the line's round cap.
    const QPolygonF head{tip + dir * 2.2, tip - dir * (len - 2.2) + normal * half,
                         tip - dir * (len - 2.2) - normal * half};
    p.setPen(linePen(c, 1.2));
    p.setBrush(c);
    p.drawPolygon(head);
}

// The table is built on the first call and shared from then on; since every call returns the same
// object, iterators from separate calls can be compared.
const QHash<QString, Drawing>& drawings() {
    static const QHash<QString, Drawing> table{
        {QStringLiteral("checkmark"), drawCheckmark},
        {QStringLiteral("checkmark.circle.fill"), drawCheckCircle},
        {QStringLiteral("xmark.circle.fill"), drawXCircle},
        {QStringLiteral("shippingbox"), drawShippingBox},
        {QStringLiteral("opticaldisc"), drawOpticalDisc},
        {QStringLiteral("lock.shield"), drawLockShield},
        {QStringLiteral("clock"), drawClock},
        {QStringLiteral("exclamationmark.triangle"), drawWarningTriangle},
        {QStringLiteral("externaldrive"), drawExternalDrive},
        {QStringLiteral("hand.raised"), drawRaisedHand},
        {QStringLiteral("arrow.clockwise"), drawArrowClockwise},
    };
    return table;
}

}  // namespace

QPixmap symbolPixmap(const QString& name, qreal pointSize, const QColor& color,
                     qreal devicePixelRatio) {
    const auto it = drawings().constFind(name);
    if (it == drawings().constEnd() || pointSize <= 0) return {};
    // Point size 16 gives 19.2, rounded to 19; sizes that would come out below 8 are raised to 8.
    const int side = qMax(8, qRound(pointSize * 1.2));
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // Rounding up keeps a fractional edge inside the pixmap: a side of 19 at ratio 1.25 is 23.75,
    // so 24 pixels are allocated.
    QPixmap pm(QSize(qCeil(side * dpr), qCeil(side * dpr)));
    // Must come before the painter is opened, so that it works in device-independent units and the
    // scale below can leave the ratio out.
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / 24.0, side / 24.0);
    // Line symbols rely on an empty brush to stay hollow; drawings with solid parts fill those
    // themselves.
    p.setBrush(Qt::NoBrush);
    (*it)(p, color);
    return pm;
}

bool hasSymbol(const QString& name) { return drawings().contains(name); }

QStringList symbolNames() {
    QStringList names = drawings().keys();
    // QHash keeps no defined order, so sorting makes the list the same on each call.
    names.sort();
    return names;
}

}  // namespace kvn
