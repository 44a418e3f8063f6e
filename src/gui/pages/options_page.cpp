#include "gui/pages/options_page.h"

#include "core/model/choices.h"
#include "core/model/model.h"
#include "core/model/paths.h"
#include "core/platform/desktop.h"
#include "gui/pages/announce.h"
#include "gui/pages/page_title.h"
#include "gui/pages/path_row.h"
#include "gui/widgets/buttons.h"
#include "gui/widgets/divider.h"
#include "gui/widgets/elided_label.h"
#include "gui/widgets/reveal_when_shown.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/wrap_label.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kvn {

namespace {
// The picker with its own chevron: the dark style sheet leaves no arrow of the platform's.
class Picker : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent* event) override {
        QComboBox::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Theme::white(0.8), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Where the style keeps the drop-down: at the end of the layout direction.
        const QPointF c(isRightToLeft() ? 13 : width() - 13, height() / 2.0);
        p.drawPolyline(QPolygonF({c + QPointF(-4, -2), c + QPointF(0, 2), c + QPointF(4, -2)}));
    }
};
}  // namespace

const QList<QPair<QString, QString>>& OptionsPage::resolutions() {
    // The core's resolutions, each shown as its value but the stock one.
    static const QList<QPair<QString, QString>> list = [] {
        QList<QPair<QString, QString>> entries;
        for (const Resolution& r : kvn::resolutions())
            entries.append({r.value, r.value.isEmpty()
                                         ? QString::fromLatin1(QT_TRANSLATE_NOOP(
                                               "kvn::OptionsPage", "Stock (1600x900)"))
                                         : r.value});
        return entries;
    }();
    return list;
}

OptionsPage::OptionsPage(Model* model, QWidget* parent) : QWidget(parent), m_model(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(
        new PageTitle(tr("Options"), tr("The defaults are right for most players."), this));

    const Choice& out = choice(ChoiceId::out);
    m_folder = new PathRow(model, tr("Build folder"),
                           tr("About 25 GB. Korvane.app reads your imported game "
                              "files and keeps your saves here, by absolute path: "
                              "keep this folder after setup."),
                           out.get, out.set, out.notify, out.isFolder(), out.isOptional(), this);
    column->addWidget(m_folder);

    auto* defaultLine = new QHBoxLayout;
    m_useDefault = new SecondaryButton(tr("Use default"), this);
    defaultLine->addWidget(m_useDefault);
    m_defaultPath = new ElidedLabel(Paths::defaultOut(), Theme::system(11, QFont::Normal, true),
                                    Theme::white(0.5), 1, this);
    m_defaultPath->setTextDirection(Qt::LeftToRight);  // a path, in every layout direction
    defaultLine->addWidget(m_defaultPath, 1);
    auto* copyDefault = new QAction(tr("Copy Path"), m_defaultPath);
    m_defaultPath->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_defaultPath->addAction(copyDefault);
    connect(copyDefault, &QAction::triggered, this, [this] {
        if (Desktop* desktop = m_model->desktop()) desktop->setClipboardText(Paths::defaultOut());
    });
    column->addLayout(defaultLine);

    const QFont warningFont = Theme::system(12, QFont::DemiBold);
    m_spaces = makeLabel(QString(), warningFont, Theme::orange(), true, this);
    column->addWidget(m_spaces);
    m_outError = makeLabel(QString(), warningFont, Theme::orange(), true, this);
    column->addWidget(m_outError);
    m_lowSpace = makeLabel(QString(), warningFont, Theme::orange(), true, this);
    column->addWidget(m_lowSpace);
    revealWhenShown(m_lowSpace);
    // Why Continue is disabled (or a warning about the folder) must be seen when it appears.
    revealWhenShown(m_spaces);
    revealWhenShown(m_outError);
    m_unsaved = makeLabel(QString(), warningFont, Theme::orange(), true, this);
    revealWhenShown(m_unsaved);

    column->addWidget(new Divider(Theme::white(0.3), this));
    column->addWidget(makeLabel(tr("Experimental"), Theme::title(20), Theme::white(), false, this));

    auto* fps = new QVBoxLayout;
    fps->setSpacing(2);
    fps->addWidget(
        makeLabel(tr("60 fps"), Theme::system(13, QFont::DemiBold), Theme::white(), false, this));
    fps->addWidget(makeLabel(tr("Both frame rates are built. Choose 30 or 60 fps "
                                "later in Korvane's Settings (Frame rate); 60 fps is "
                                "experimental."),
                             Theme::system(11.5), Theme::white(0.6), true, this));
    column->addLayout(fps);

    auto* resolutionLine = new QHBoxLayout;
    const QString pickerLabel = tr("Render resolution");
    QLabel* pickerTitle =
        makeLabel(pickerLabel, Theme::system(13, QFont::DemiBold), Theme::white(), false, this);
    resolutionLine->addWidget(pickerTitle);
    m_picker = new Picker(this);
    // Where a picker's name is its current entry, the label names it (a labelled-by link).
    pickerTitle->setBuddy(m_picker);
    m_picker->setFixedWidth(200);
    m_picker->setAccessibleName(pickerLabel);
    m_picker->setFont(Theme::system(13));
    m_picker->setView(new QListView(m_picker));  // lets the popup take the same colours
    // Dark like the page rather than the platform's light default.
    m_picker->setStyleSheet(QStringLiteral(
        "QComboBox { background: rgba(255,255,255,20); color: white;"
        " border: 1px solid rgba(255,255,255,115); border-radius: 6px; padding: 3px 8px; }"
        "QComboBox:focus { border-color: rgb(92,199,255); }"
        "QComboBox::drop-down { border: none; width: 18px; }"
        "QComboBox QAbstractItemView { background: rgb(36,38,46); color: white;"
        " selection-background-color: rgba(92,199,255,110); border: 1px solid"
        " rgba(255,255,255,60); }"));
    for (const auto& [value, label] : resolutions())
        m_picker->addItem(tr(label.toUtf8().constData()), value);
    resolutionLine->addWidget(m_picker);
    resolutionLine->addStretch(1);
    column->addLayout(resolutionLine);

    column->addWidget(makeLabel(tr("Higher internal resolutions are tested through "
                                   "the opening only and use more memory."),
                                Theme::system(11.5), Theme::white(0.6), true, this));
    // Both choices of this page are saved the same way, so one word under both serves.
    column->addWidget(m_unsaved);
    column->addStretch(1);

    connect(m_useDefault, &QPushButton::clicked, model,
            [this] { m_model->setOut(Paths::defaultOut()); });
    // Only a pick by the user writes the field; showing the model's value writes nothing.
    connect(m_picker, &QComboBox::activated, model, [this](int index) {
        if (index >= 0) m_model->setRenderRes(m_picker->itemData(index).toString());
        // The arrows change a closed picker without a word from the screen reader (its
        // name is the label): the new entry is said.
        if (index >= 0 && m_picker->hasFocus()) announce(m_picker, m_picker->itemText(index));
    });
    connect(model, &Model::changed, this, &OptionsPage::updateFolder);
    connect(model, &Model::renderResChanged, this, &OptionsPage::updateResolution);
    updateFolder();
    updateResolution();
}

void OptionsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateFolder();
}

void OptionsPage::updateFolder() {
    m_defaultPath->setText(Paths::defaultOut());
    const QString spaces = m_model->outSpacesWarning();
    if (m_spaces->text() != spaces) m_spaces->setText(spaces);
    m_spaces->setVisible(!spaces.isEmpty());
    const std::optional<QString> error = m_model->outError();
    if (error && m_outError->text() != *error) m_outError->setText(*error);
    m_outError->setVisible(error.has_value());
    // Only a warning: the build may still fit, and the user may free space meanwhile.
    const QString space = m_model->outSpaceWarning();
    // Said as it appears: the focus stays on the Choose button, which says the folder only.
    if (isVisible() && m_lowSpace->isHidden() && !space.isEmpty()) announce(this, space);
    if (m_lowSpace->text() != space) m_lowSpace->setText(space);
    m_lowSpace->setVisible(!space.isEmpty());

    // Said here only for a choice made on this page.
    bool unsaved = false;
    for (const ChoiceId id : {ChoiceId::out, ChoiceId::renderRes})
        unsaved = unsaved || m_model->unsavedChoices().contains(QLatin1String(choice(id).key));
    const QString text = unsaved ? m_model->unsavedChoicesText() : QString();
    if (m_unsaved->text() != text) m_unsaved->setText(text);
    m_unsaved->setVisible(unsaved);
}

void OptionsPage::updateResolution() {
    const QString value = m_model->renderRes();
    int found = -1;
    for (int i = 0; i < m_picker->count(); ++i) {
        if (m_picker->itemData(i).toString() == value) {
            found = i;
            break;
        }
    }
    // A saved value that is none of the entries selects nothing and stays as it is.
    const QSignalBlocker block(m_picker);
    m_picker->setCurrentIndex(found);
    // Said with the picker's name when the focus reaches it.
    m_picker->setAccessibleDescription(found >= 0 ? m_picker->itemText(found) : value);
}

}  // namespace kvn
