#include "pages/welcome_page.h"

#include "app/theme.h"
#include "model/model.h"
#include "pages/bullet.h"
#include "pages/page_title.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kvn {

namespace {
struct Statement {
    const char* icon;
    const char* text;
};
constexpr Statement kStatements[] = {
    {"shippingbox",
     "Nothing from the game is included: no code, data, shaders, fonts, keys or firmware. This "
     "app holds only the open-source build tools."},
    {"opticaldisc",
     "You need your own legally dumped Ember Lattice 1.0.0 (base game, no update) as an NSP, and "
     "your own console's keys (and title keys if your dump needs them)."},
    {"lock.shield",
     "Your key files are passed to the build tool by path only; this app never opens, copies or "
     "uploads them."},
    {"clock",
     "The first build needs about 25 GB of free space, an internet connection and 30 to 90 "
     "minutes. You can cancel and resume at any time."},
    {"exclamationmark.triangle",
     "You are responsible for the game, keys and system files you supply. Do not share anything "
     "the build produces. Not affiliated with Brackwater or Orrisdale. Early preview: expect "
     "crashes."},
};
}  // namespace

WelcomePage::WelcomePage(Model* model, QWidget* parent) : QWidget(parent), m_model(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(new PageTitle(
        QStringLiteral("Welcome to Korvane"),
        QStringLiteral("This assistant builds Korvane, a native macOS recompilation of Ember "
                       "Lattice, on your own Mac from your own copy of the game."),
        this));
    for (const Statement& s : kStatements)
        column->addWidget(
            new Bullet(QString::fromUtf8(s.icon), QString::fromUtf8(s.text), this));

    column->addSpacing(8);
    const QString ackText = QStringLiteral(
        "I own the game and will use my own legally obtained dump and keys.");
    m_ack = new QCheckBox(ackText, this);
    m_ack->setFont(Theme::system(13, QFont::DemiBold));
    m_ack->setAccessibleName(ackText);
    QPalette pal = m_ack->palette();
    pal.setColor(QPalette::WindowText, Theme::white());
    pal.setColor(QPalette::ButtonText, Theme::white());
    // The box's outline is drawn from the window colour: a light one keeps the empty box
    // visible on the dark panel.
    pal.setColor(QPalette::Window, QColor(0xB0, 0xB0, 0xB8));
    pal.setColor(QPalette::Base, QColor(0x26, 0x26, 0x2A));
    pal.setColor(QPalette::Text, Theme::white());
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
