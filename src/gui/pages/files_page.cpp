#include "gui/pages/files_page.h"

#include "core/model/choices.h"
#include "core/model/model.h"
#include "gui/pages/page_title.h"
#include "gui/pages/path_row.h"
#include "gui/widgets/reveal_when_shown.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/wrap_label.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kvn {

namespace {
// The choices made on this page, in its order.
constexpr ChoiceId kPageChoices[] = {ChoiceId::nsp, ChoiceId::keys, ChoiceId::titleKeys,
                                     ChoiceId::fonts};

PathRow* rowFor(Model* model, ChoiceId id, const QString& label, const QString& hint,
                QWidget* parent) {
    const Choice& c = choice(id);
    auto* row = new PathRow(model, label, hint, c.get, c.set, c.notify, c.isFolder(),
                            c.isOptional(), parent);
    if (c.fileType) row->setFileType(QString::fromLatin1(c.fileType));
    return row;
}
}  // namespace

FilesPage::FilesPage(Model* model, QWidget* parent) : QWidget(parent), m_model(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(new PageTitle(
        tr("Your game files"),
        tr("Choose your own dump and keys. Only their paths are passed to the build tool."), this));

    m_rows = {
        rowFor(model, ChoiceId::nsp, tr("Ember Lattice 1.0.0 (.nsp)"),
               tr("Base game, no update. XCI dumps must be converted first."), this),
        rowFor(model, ChoiceId::keys, tr("Keys"), tr("From your own console."), this),
        rowFor(model, ChoiceId::titleKeys, tr("Title keys"), tr("Only if your dump needs it."),
               this),
        rowFor(model, ChoiceId::fonts, tr("Shared fonts folder"),
               tr("The six .bfttf files from your own console's firmware. "
                  "Without it, open-licensed Noto Sans replacements are used (no "
                  "button icons or CJK text)."),
               this),
    };
    for (PathRow* row : std::as_const(m_rows)) column->addWidget(row);

    m_message =
        makeLabel(QString(), Theme::system(12, QFont::DemiBold), Theme::orange(), true, this);
    // Why Continue is disabled must be seen, also when the page scrolls.
    revealWhenShown(m_message);
    column->addWidget(m_message);
    m_unsaved =
        makeLabel(QString(), Theme::system(12, QFont::DemiBold), Theme::orange(), true, this);
    revealWhenShown(m_unsaved);
    column->addWidget(m_unsaved);
    column->addStretch(1);

    // The message depends on the files on disk as well as the fields: it is judged afresh at
    // every model change and whenever the page comes on screen.
    connect(model, &Model::changed, this, &FilesPage::updateMessage);
    updateMessage();
}

void FilesPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateMessage();
}

void FilesPage::updateMessage() {
    const std::optional<QString> error = m_model->fileError();
    // Nothing is said before the user has chosen one of the two required files.
    const bool show = error && (!m_model->nsp().isEmpty() || !m_model->keys().isEmpty());
    if (show && m_message->text() != *error) m_message->setText(*error);
    m_message->setVisible(show);

    // Said here only for a choice made on this page.
    bool unsaved = false;
    for (const ChoiceId id : kPageChoices)
        unsaved = unsaved || m_model->unsavedChoices().contains(QLatin1String(choice(id).key));
    const QString text = unsaved ? m_model->unsavedChoicesText() : QString();
    if (m_unsaved->text() != text) m_unsaved->setText(text);
    m_unsaved->setVisible(unsaved);
}

}  // namespace kvn
