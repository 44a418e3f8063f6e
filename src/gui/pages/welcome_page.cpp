#include "gui/pages/welcome_page.h"

#include "core/model/model.h"
#include "core/platform/platform_table.h"
#include "gui/pages/bullet.h"
#include "gui/pages/page_title.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/wrap_check_box.h"

#include <QCheckBox>
#include <QPainter>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <QStyleOption>
#include <QVBoxLayout>

namespace kvn {

namespace {
// Holds untranslated source text, which lets the table be constexpr. The context given to
// QT_TRANSLATE_NOOP has to stay the page's class name, because the page's own tr() looks the text
// up under it.
struct Statement {
    const char* icon;
    const char* text;
};
// The statements, in order; their texts are translated where they are shown.
constexpr Statement kStatements[] = {
    {"shippingbox",
     QT_TRANSLATE_NOOP("kvn::WelcomePage",
                       "Nothing from the game is included: no code, data, shaders, fonts, keys or "
                       "firmware. This app holds only the open-source build tools.")},
    {"opticaldisc",
     QT_TRANSLATE_NOOP(
         "kvn::WelcomePage",
         "You need your own legally dumped Ember Lattice 1.0.0 (base game, no update) "
         "as an NSP, and your own console's keys (and title keys if your dump needs "
         "them).")},
    {"lock.shield",
     QT_TRANSLATE_NOOP("kvn::WelcomePage",
                       "Your key files are passed to the build tool by path only; this app never "
                       "opens, copies or uploads them.")},
    {"clock", QT_TRANSLATE_NOOP(
                  "kvn::WelcomePage",
                  "The first build needs about 25 GB of free space, an internet connection and "
                  "30 to 90 minutes. You can cancel and resume at any time.")},
    {"exclamationmark.triangle",
     QT_TRANSLATE_NOOP("kvn::WelcomePage",
                       "You are responsible for the game, keys and system files you supply. Do not "
                       "share anything the build produces. Not affiliated with Brackwater or "
                       "Orrisdale. Early preview: expect crashes.")},
};
// The acknowledgement's box, drawn for the dark panel: 20 points with a light outline when
// empty, filled with the accent and a black tick when ticked (both far above 3:1 against
// the panel), and an accent ring around it when reached by the keyboard.
class AckStyle : public QProxyStyle {
public:
    static constexpr int kBox = 20;
    static constexpr int kRingSpace = 3;  // room around the box for the focus ring

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        switch (metric) {
        case PM_IndicatorWidth:
        // Reserves 20 + 2 * 3 = 26 points each way, so the focus ring has room inside the
        // indicator's rectangle and the label does not shift when the ring appears.
        case PM_IndicatorHeight: return kBox + 2 * kRingSpace;
        case PM_CheckBoxLabelSpacing: return 8;
        default: return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* p,
                       const QWidget* widget) const override {
        if (element == PE_FrameFocusRect && qobject_cast<const QCheckBox*>(widget))
            return;  // the ring goes around the box instead (below)
        if (element != PE_IndicatorCheckBox) {
            QProxyStyle::drawPrimitive(element, option, p, widget);
            return;
        }
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // The box is centred in the rectangle it is given: in one of 26 by 26 at the origin it
        // runs from 3 to 23.
        const QRectF outer = QRectF(option->rect);
        const QRectF box(outer.center().x() - kBox / 2.0, outer.center().y() - kBox / 2.0, kBox,
                         kBox);
        const bool ticked = option->state & State_On;
        const bool hover = option->state & State_MouseOver;
        if (ticked) {
            p->setPen(Qt::NoPen);
            p->setBrush(Theme::accent());
            p->drawRoundedRect(box, 5, 5);
            p->setPen(QPen(Qt::black, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p->setBrush(Qt::NoBrush);
            // The tick is placed relative to the centre. With the centre at (13, 13) it goes from
            // (8, 13.5) down to (11.5, 17) and up to (18.5, 9).
            const QPointF c = box.center();
            p->drawPolyline(
                QPolygonF({c + QPointF(-5, 0.5), c + QPointF(-1.5, 4), c + QPointF(5.5, -4)}));
        } else {
            p->setPen(QPen(Theme::white(hover ? 1.0 : 0.85), 2));
            p->setBrush(Theme::white(hover ? 0.12 : 0.06));
            // A pen 2 wide straddles its path, so the outline is inset by 1 to keep its outer edge
            // on the same 20-point square that the ticked box fills.
            p->drawRoundedRect(box.adjusted(1, 1, -1, -1), 4, 4);
        }
        // Focus alone is not enough: the second flag limits the ring to focus moved by the
        // keyboard, so a mouse click does not bring it up.
        if ((option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange)) {
            p->setPen(QPen(Theme::accent(), 2));
            p->setBrush(Qt::NoBrush);
            // Inset by 1, the ring's stroke covers the outer 2 of the 3 points around the box and
            // leaves a gap of 1 between them.
            p->drawRoundedRect(outer.adjusted(1, 1, -1, -1), 7, 7);
        }
        p->restore();
    }
};

}  // namespace

WelcomePage::WelcomePage(Model* model, QWidget* parent) : QWidget(parent), m_model(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(
        new PageTitle(tr("Welcome to Korvane"), tr(platform().welcomeSubtitle), this));
    for (const Statement& s : kStatements)
        column->addWidget(new Bullet(QString::fromUtf8(s.icon), tr(s.text), this));

    column->addSpacing(8);
    const QString ackText =
        tr("I own the game and will use my own legally obtained dump and keys.");
    m_ack = new WrapCheckBox(ackText, this);
    m_ack->setFont(Theme::system(13, QFont::DemiBold));
    m_ack->setAccessibleName(ackText);
    m_ack->setAttribute(Qt::WA_Hover);
    auto* style = new AckStyle;
    style->setParent(m_ack);
    m_ack->setStyle(style);
    QPalette pal = m_ack->palette();
    pal.setColor(QPalette::WindowText, Theme::white());
    pal.setColor(QPalette::ButtonText, Theme::white());
    m_ack->setPalette(pal);
    column->addWidget(m_ack);
    column->addStretch(1);

    // Two-way binding: the user's change writes the model; the model's value is what shows.
    // Any change the page did not make itself counts: a click, Space, or an assistive
    // tool's Toggle action (which toggles without a click).
    connect(m_ack, &QCheckBox::toggled, model, [this](bool on) { m_model->setAccepted(on); });
    auto show = [this] {
        const QSignalBlocker block(m_ack);
        m_ack->setChecked(m_model->accepted());
    };
    connect(model, &Model::acceptedChanged, this, show);
    show();
}

}  // namespace kvn
