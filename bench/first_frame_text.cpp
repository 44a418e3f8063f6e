// The start-up floor of the designed first frame: the Welcome page's and the sidebar's texts,
// each in the font the design gives it, in plain Qt labels, a check box and a button, with
// the display font registered, in the app's window size, and nothing else: no photograph,
// icons, symbols, custom painting, scrolling or model wiring. What the app needs beyond this
// is its own doing; up to this is the cost of what the first frame shows.

#include "core/model/model.h"
#include "core/model/types.h"
#include "gui/app/first_paint.h"
#include "gui/pages/welcome_page.h"
#include "gui/widgets/theme.h"
#include "gui/window/sidebar.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {

QLabel* label(const QString& text, const QFont& font, bool wrap, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->setWordWrap(wrap);
    return l;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kvn;
    QApplication app(argc, argv);
    Theme::registerFonts();

    QWidget window;
    window.setWindowTitle(QStringLiteral("First frame text"));
    window.setPalette(Theme::darkPalette());
    auto* row = new QHBoxLayout(&window);

    // The sidebar: the two-line product name, six step numbers and titles, the version.
    auto* side = new QVBoxLayout;
    side->addWidget(label(QStringLiteral("Korvane"), Theme::title(22), false, &window));
    side->addWidget(label(QStringLiteral("Setup"), Theme::title(15), false, &window));
    for (const Step step : allSteps) {
        auto* line = new QHBoxLayout;
        line->addWidget(label(QString::number(rawValue(step) + 1), Theme::system(11, QFont::Bold),
                              false, &window));
        line->addWidget(label(stepTitle(step), Theme::title(16), false, &window), 1);
        side->addLayout(line);
    }
    side->addStretch(1);
    side->addWidget(label(Sidebar::versionText(), Theme::system(11), false, &window));
    row->addLayout(side);

    // The page: its texts and fonts taken from the Welcome page itself, which is built but
    // never shown or laid out.
    auto* page = new QVBoxLayout;
    {
        Model model;
        const WelcomePage welcome(&model);
        for (const QLabel* l : welcome.findChildren<QLabel*>())
            page->addWidget(label(l->text(), l->font(), l->wordWrap(), &window));
        for (const QCheckBox* c : welcome.findChildren<QCheckBox*>()) {
            auto* copy = new QCheckBox(c->text(), &window);
            copy->setFont(c->font());
            page->addWidget(copy);
        }
    }
    page->addStretch(1);
    auto* button = new QPushButton(QStringLiteral("Continue"), &window);
    button->setFont(Theme::title(17));
    page->addWidget(button, 0, Qt::AlignRight);
    row->addLayout(page, 1);

    window.resize(900, 620);
    window.show();
    quitAfterFirstPaintIfAsked(&window);
    return app.exec();
}
