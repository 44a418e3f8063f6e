/*
 * Builds the fixed-width column that shows how far the user has come through the steps. The
 * constructor lays out a header, one marker and title for each step, and the version at the
 * bottom. It then calls followStep() once, and Model::stepChanged calls it again to recolour the
 * rows from the model's current step. Markers and titles sit in two lists filled together in the
 * order of allSteps and looked up by a step's raw value, so that order and those values must
 * agree. The icon comes through a callback, and the header stands without it.
 */
#include "gui/window/sidebar.h"

#include "core/model/model.h"
#include "core/model/paths.h"
#include "gui/pages/decoration.h"
#include "gui/widgets/image_preload.h"
#include "gui/widgets/symbols.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/wrap_label.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kvn {

namespace {

// Changes one role in a copy of the label's own palette, so its other colours stay as they are.
void setTextColor(QLabel* label, const QColor& color) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

// The product icon, stretched to 42 by 42 and clipped to a rounded square of radius 9.
class SidebarIcon : public QWidget {
public:
    SidebarIcon(const QImage& image, QWidget* parent) : QWidget(parent), m_image(image) {
        setFixedSize(42, 42);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 9, 9);
        p.setClipPath(clip);
        p.drawImage(QRectF(rect()), m_image);
    }

private:
    QImage m_image;
};

// "Korvane" over "Setup", the second line pulled 4 up into the first.
class ProductName : public QWidget {
public:
    explicit ProductName(QWidget* parent) : QWidget(parent) {
        setAccessibleName(QStringLiteral("Korvane Setup"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // The size policy is fixed, so this hint is the widget's real size. Line heights of 28 and 19
    // give 28 - 4 + 19 = 43.
    QSize sizeHint() const override {
        const QFontMetrics top(Theme::title(22)), bottom(Theme::title(15));
        const int w = qMax(top.horizontalAdvance(kTop), bottom.horizontalAdvance(kBottom));
        return {w + 1, top.height() - 4 + bottom.height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QFont topFont = Theme::title(22), bottomFont = Theme::title(15);
        const QFontMetrics top(topFont);
        p.setFont(topFont);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QPoint(0, top.ascent()), kTop);
        p.setFont(bottomFont);
        p.setPen(Theme::accent());
        // The second line's top plus its ascent gives the baseline. The 4 must match the one in
        // sizeHint(), or the text no longer fits the widget's height.
        p.drawText(QPoint(0, top.height() - 4 + QFontMetrics(bottomFont).ascent()), kBottom);
    }

private:
    const QString kTop = QStringLiteral("Korvane");
    const QString kBottom = QStringLiteral("Setup");
};

}  // namespace

StepMarker::StepMarker(Step step, QWidget* parent) : QWidget(parent), m_step(step) {
    setFixedSize(22, 22);
}

void StepMarker::setKind(Kind kind) {
    // followStep() sets every marker on each change, and this keeps the repaints to those that
    // differ: going from raw step 2 to 3 repaints just those two.
    if (m_kind == kind) return;
    m_kind = kind;
    QWidget::update();
}

QString StepMarker::kindName() const {
    switch (m_kind) {
    case Kind::passed: return QStringLiteral("passed");
    case Kind::current: return QStringLiteral("current");
    case Kind::ahead: break;
    }
    return QStringLiteral("ahead");
}

void StepMarker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill, glyph;
    switch (m_kind) {
    case Kind::passed:
        fill = Theme::accent();
        glyph = Qt::black;
        break;
    case Kind::current:
        fill = Qt::white;
        glyph = Qt::black;
        break;
    case Kind::ahead:
        fill = Theme::white(0.18);
        glyph = Theme::white(0.7);
        break;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QRectF(rect()));
    if (m_kind == Kind::passed) {
        const QPixmap check =
            symbolPixmap(QStringLiteral("checkmark"), 11, glyph, devicePixelRatioF());
        // The size in logical pixels, as the pixmap may hold more device pixels: 22 of them at
        // ratio 2 measure 11 here, so the check starts at (22 - 11) / 2 = 5.5.
        const QSizeF s = check.deviceIndependentSize();
        p.drawPixmap(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), check);
        return;
    }
    p.setPen(glyph);
    p.setFont(Theme::system(11, QFont::Bold));
    // Raw values count from 0 and the user's numbers from 1, so raw value 0 is drawn as 1.
    p.drawText(rect(), Qt::AlignCenter,
               QString::asprintf("%lld", static_cast<long long>(rawValue(m_step) + 1)));
}

Sidebar::Sidebar(Model* model, QWidget* parent) : QWidget(parent), m_model(model) {
    setFixedWidth(200);
    // The member must be set before applyDirection() runs, as that writes the margins through it.
    m_column = new QVBoxLayout(this);
    QVBoxLayout* column = m_column;
    applyDirection();
    column->setSpacing(14);

    // Header: icon (only when the kit's icon loads) and the two-line name.
    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 18);
    headerRow->setSpacing(10);
    // Stored before the icon is asked for, because addIcon() reaches the header through this
    // member.
    m_headerRow = headerRow;
    // Decoded on another core; the window's first frame waits for it.
    ImagePreload::take(iconPath(), false, this, [this](const QImage& icon) { addIcon(icon); });
    headerRow->addWidget(new ProductName(header), 0, Qt::AlignVCenter);
    headerRow->addStretch(1);
    column->addWidget(header);

    for (const Step step : allSteps) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        auto* marker = new StepMarker(step, this);
        markDecorative(marker);  // its meaning is the label's description
        auto* label = new QLabel(stepTitle(step), this);
        label->setFont(Theme::title(16));
        label->setTextFormat(Qt::PlainText);
        alignWithLayout(label);
        row->addWidget(marker, 0, Qt::AlignVCenter);
        row->addWidget(label, 1, Qt::AlignVCenter);
        column->addLayout(row);
        // The position in the list is what marker(), stepLabel() and followStep() go by, so a
        // marker and its label are appended in the same pass.
        m_markers.append(marker);
        m_labels.append(label);
    }
    // The column less its padding, a marker and the gap after it.
    fitStepTitles(width() - 24 - 22 - 10);

    column->addStretch(1);
    m_version = new QLabel(versionText(), this);
    m_version->setFont(Theme::system(11));
    m_version->setTextFormat(Qt::PlainText);
    alignWithLayout(m_version);
    setTextColor(m_version, Theme::white(0.45));
    column->addWidget(m_version);

    connect(m_model, &Model::stepChanged, this, &Sidebar::followStep);
    followStep();
}

// With the constructor's numbers the room is 200 - 24 - 22 - 10 = 144. Run this on full titles
// only: a second run would take a cut title for the whole one and overwrite the tooltip with it.
void Sidebar::fitStepTitles(int room) {
    // A translation may be longer than the column: the titles share the largest size up to
    // 16 points at which all of them fit, down to 12; a title that is still too long is cut
    // with an ellipsis and shows the whole in its tooltip.
    qreal points = 16;
    const auto allFit = [&](qreal size) {
        const QFontMetrics fm(Theme::title(size));
        for (const QLabel* label : std::as_const(m_labels))
            if (fm.horizontalAdvance(label->text()) > room) return false;
        return true;
    };
    while (points > 12 && !allFit(points)) points -= 0.5;
    // The loop stops at 12 without measuring that size, so each title is measured again here and
    // cut if it is still too wide.
    const QFontMetrics fm(Theme::title(points));
    for (QLabel* label : std::as_const(m_labels)) {
        label->setFont(Theme::title(points));
        const QString whole = label->text();
        if (fm.horizontalAdvance(whole) <= room) continue;
        label->setText(fm.elidedText(whole, Qt::ElideRight, room));
        label->setToolTip(whole);
        // The label's text now ends in an ellipsis, so screen readers are given the full title
        // instead.
        label->setAccessibleName(whole);
    }
}

// The side padding is 24 in both directions, so the rows keep their width and the titles need no
// new fitting when the direction changes.
void Sidebar::applyDirection() {
    // Padded 24 on the side where the rows start (layouts do not mirror their margins).
    m_column->setContentsMargins(isRightToLeft() ? 0 : 24, 34, isRightToLeft() ? 24 : 0, 24);
}

void Sidebar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) applyDirection();
}

// value() gives nullptr for an index outside the list, here and in stepLabel().
StepMarker* Sidebar::marker(Step step) const { return m_markers.value(rawValue(step)); }
QLabel* Sidebar::stepLabel(Step step) const { return m_labels.value(rawValue(step)); }
bool Sidebar::hasIcon() const { return m_icon != nullptr; }

// An image that failed to load arrives as null: the header then stays without an icon, but the
// wait still ends and iconArrived is still emitted, so a receiver is not left waiting.
void Sidebar::addIcon(const QImage& icon) {
    m_waitingForIcon = false;
    if (!icon.isNull()) {
        m_icon = new SidebarIcon(icon, m_headerRow->parentWidget());
        markDecorative(m_icon);
        // Index 0 puts the icon before the name, even though the name may already be in the row.
        m_headerRow->insertWidget(0, m_icon, 0, Qt::AlignVCenter);
        // In the frame that follows, not one later, as the layout would show it.
        m_icon->show();
        m_headerRow->activate();
    }
    emit iconArrived();
}

QString Sidebar::iconPath() { return Paths::launcherAssets() + QStringLiteral("/Korvane.png"); }

// Version "1.2" gives "v1.2", and an application without a version gives "vdev".
QString Sidebar::versionText() {
    const QString version = QCoreApplication::applicationVersion();
    return QStringLiteral("v") + (version.isEmpty() ? QStringLiteral("dev") : version);
}

void Sidebar::followStep() {
    // With a current raw value of 2, rows 0 and 1 are passed, row 2 is current and the later ones
    // are ahead. Every row is set again, so a step back works like a step forward.
    const int current = rawValue(m_model->step());
    for (int i = 0; i < m_markers.size(); ++i) {
        const auto kind = i < current    ? StepMarker::Kind::passed
                          : i == current ? StepMarker::Kind::current
                                         : StepMarker::Kind::ahead;
        m_markers[i]->setKind(kind);
        setTextColor(m_labels[i], i == current ? Theme::white() : Theme::white(0.6));
        // The marker's meaning, for those who do not see it.
        m_labels[i]->setAccessibleDescription(kind == StepMarker::Kind::passed    ? tr("done")
                                              : kind == StepMarker::Kind::current ? tr("current")
                                                                                  : tr("ahead"));
    }
}

}  // namespace kvn
