#include "gui/pages/prereq_page.h"

#include "core/model/model.h"
#include "core/platform/platform_table.h"
#include "core/prereqs/visible_text.h"
#include "gui/pages/page_title.h"
#include "gui/widgets/buttons.h"
#include "gui/widgets/elided_label.h"
#include "gui/widgets/link_button.h"
#include "gui/widgets/reveal_when_shown.h"
#include "gui/widgets/spinner.h"
#include "gui/widgets/symbol_view.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/wrap_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <QVBoxLayout>

namespace kvn {

PrereqRow::PrereqRow(Model* model, const Prereq& record, QWidget* parent)
    : QWidget(parent), m_record(record) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    m_status = new SymbolView(
        record.ok ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("xmark.circle.fill"),
        20, record.ok ? Theme::green() : Theme::orange(), 0, this);
    m_status->setAccessibleName(record.ok ? tr("Present") : tr("Missing"));
    m_status->setAccessibleDescription(visibleText(record.title, LineFeeds::shown) +
                                       QStringLiteral(": ") +
                                       visibleText(record.detail, LineFeeds::shown));
    row->addWidget(m_status, 0, Qt::AlignVCenter);

    // The kit's texts as plain text with every character visible: no markup, no control
    // character that moves or hides what follows.
    const QString title = visibleText(record.title, LineFeeds::shown);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    m_title = makeLabel(title, Theme::system(14, QFont::DemiBold), Theme::white(), false, this);
    text->addWidget(m_title);
    m_detail = new ElidedLabel(visibleText(record.detail, LineFeeds::shown), Theme::system(12),
                               Theme::white(0.65), 2, this);
    // The kit's own words in their own direction (a path keeps its slashes in place in a
    // right-to-left layout); they still start where the layout does.
    m_detail->setTextDirection(ownDirection(m_detail->text()));
    text->addWidget(m_detail);
    row->addLayout(text, 1);

    if (!record.ok) {
        m_install = new SecondaryButton(tr("Install"), this);
        m_install->setAccessibleName(tr("Install %1").arg(title));
        // What the check found ("not found"), said with the button the focus reaches.
        m_install->setAccessibleDescription(visibleText(record.detail, LineFeeds::shown));
        row->addWidget(m_install, 0, Qt::AlignVCenter);
        connect(m_install, &QPushButton::clicked, model,
                [model, record] { model->install(record); });
    }
}

void PrereqRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 10, 10);
    p.fillPath(path, Theme::white(0.06));
}

PrereqPage::PrereqPage(Model* model, QWidget* parent) : QWidget(parent), m_model(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new PageTitle(tr("Prerequisites"), tr(platform().prereqSubtitle), this));

    m_checkingRow = new QWidget(this);
    auto* checkingLine = new QHBoxLayout(m_checkingRow);
    checkingLine->setContentsMargins(0, 0, 0, 0);
    checkingLine->addWidget(new Spinner(m_checkingRow));
    checkingLine->addWidget(
        makeLabel(tr("Checking..."), Theme::system(13), Theme::white(), false, m_checkingRow));
    checkingLine->addStretch(1);
    column->addWidget(m_checkingRow);

    m_message = makeLabel(QString(), Theme::system(13), Theme::orange(), true, this);
    column->addWidget(m_message);

    // Record rows go straight into the column, between the message and the footer.
    m_rowsLayout = column;
    m_more = makeLabel(QString(), Theme::system(12), Theme::white(0.65), true, this);
    column->addWidget(m_more);

    column->addSpacing(6);
    auto* footer = new QHBoxLayout;
    m_check = new SecondaryButton(tr("Check again"), this);
    footer->addWidget(m_check, 0, Qt::AlignLeft);
    m_note = makeLabel(tr("Installs open in Terminal so you can see and approve every command."),
                       Theme::system(12), Theme::white(0.6), true, this);
    footer->addWidget(m_note, 1);
    // The note and the way past the page come with missing records: bring them into view.
    revealWhenShown(m_note);
    footer->addStretch(0);
    m_skip = new LinkButton(tr("Skip (advanced)"), Theme::system(12), this);
    m_skip->setToolTip(
        tr("Continue anyway; the build's own preflight check still stops on anything missing."));
    footer->addWidget(m_skip);
    column->addLayout(footer);
    // Said once for the whole kit, whatever the rows say.
    m_kitWarning = makeLabel(QString(), Theme::system(12), Theme::orange(), true, this);
    column->addWidget(m_kitWarning);
    column->addStretch(1);

    connect(m_check, &QPushButton::clicked, model, [this] { m_model->refresh(); });
    connect(m_skip, &QPushButton::clicked, model, [this] { m_model->setStep(Step::files); });
    connect(model, &Model::prereqsChanged, this, [this] {
        rebuildRows();
        updateFooter();
    });
    connect(model, &Model::checkingChanged, this, [this] {
        updateChecking();
        updateFooter();
    });
    // Why the kit's check gave no answer, above the stand-in record: the path in it comes
    // from the environment, so it is shown in its visible form.
    const auto showMessage = [this] {
        m_message->setText(visibleText(m_model->checkMessage(), LineFeeds::shown));
        m_message->setVisible(!m_model->checkMessage().isEmpty());
    };
    connect(model, &Model::checkMessageChanged, this, showMessage);
    showMessage();
    connect(model, &Model::kitWarningChanged, this, &PrereqPage::updateKitWarning);
    rebuildRows();
    updateChecking();
    updateFooter();
    updateKitWarning();
}

void PrereqPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Coming on screen before any list has arrived starts a check; a window being restored
    // by the system is not a visit.
    if (!event->spontaneous() && m_model->prereqs().isEmpty()) m_model->refresh();
}

void PrereqPage::rebuildRows() {
    for (PrereqRow* row : std::as_const(m_rows)) {
        m_rowsLayout->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    // Title (0), checking line (1), message (2), then the records.
    int at = 3;
    const QList<Prereq>& records = m_model->prereqs();
    const qsizetype shown = std::min<qsizetype>(records.size(), kMaxRows);
    for (qsizetype i = 0; i < shown; ++i) {
        auto* row = new PrereqRow(m_model, records[i], this);
        m_rowsLayout->insertWidget(at++, row);
        m_rows.append(row);
    }
    const qsizetype hidden = records.size() - shown;
    m_more->setText(hidden > 0 ? tr("%L1 more are not shown here; korvane-setup --cli "
                                    "check lists them all.")
                                     .arg(hidden)
                               : QString());
    m_more->setVisible(hidden > 0);
    updateChecking();
}

void PrereqPage::updateChecking() {
    // The button stays usable: a check that never ends must not hold the page. Pressed
    // during a check, it ends that one and starts again.
    m_checkingRow->setVisible(m_model->checking() || m_model->prereqs().isEmpty());
}

void PrereqPage::updateKitWarning() {
    const QString warning = visibleText(m_model->kitWarning(), LineFeeds::shown);
    m_kitWarning->setText(warning);
    m_kitWarning->setAccessibleName(warning);
    m_kitWarning->setVisible(!warning.isEmpty());
}

void PrereqPage::updateFooter() {
    const bool missing = !m_model->prereqs().isEmpty() && !m_model->prereqsOK();
    m_note->setVisible(missing);
    // While a check runs with the gate closed, the way past it stays open.
    m_skip->setVisible(missing || (m_model->checking() && !m_model->prereqsOK()));
}

}  // namespace kvn
