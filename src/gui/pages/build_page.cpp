#include "gui/pages/build_page.h"

#include "core/model/model.h"
#include "core/model/paths.h"
#include "core/platform/desktop.h"
#include "core/runner/stages.h"
#include "gui/pages/announce.h"
#include "gui/pages/log_view.h"
#include "gui/pages/page_start.h"
#include "gui/pages/page_title.h"
#include "gui/pages/stage_chips.h"
#include "gui/widgets/buttons.h"
#include "gui/widgets/reveal_when_shown.h"
#include "gui/widgets/rounded_panel.h"
#include "gui/widgets/spinner.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/wrap_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace kvn {

namespace {
constexpr int kLogMinimumLines = 3;  // the log's least height, in lines
}  // namespace

QString BuildPage::statusText(const Model& model) {
    const BuildState state = model.state();
    switch (state.kind) {
    case BuildState::Kind::idle:
        return tr(
            "Ready. Finished stages from an earlier run are skipped, so this "
            "also resumes a build.");
    case BuildState::Kind::running:
        if (model.stageName().isEmpty()) return tr("Starting...");
        return tr("Stage %1 of %2: %3")
            .arg(model.stageIndex())
            .arg(kStageCount)
            .arg(stageTitle(model.stageName()));
    case BuildState::Kind::cancelling: return tr("Stopping after the current step...");
    case BuildState::Kind::finished:
        if (model.lastRunWasDry()) return tr("Dry run finished: nothing was built.");
        return tr("Finished.");
    case BuildState::Kind::failed:
        return tr("Stopped (exit %1). Read the last lines below, fix the problem, then Resume.")
            .arg(state.status);
    }
    return {};
}

BuildPage::BuildPage(Model* model, QWidget* parent)
    : QWidget(parent), m_model(model), m_lastKind(model->state().kind) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_title = new PageTitle(tr("Build"), statusText(*model), this);
    column->addWidget(m_title);

    // Under the status while a run is on: the time, and warnings about a silent tool or a
    // filling disk, in the orange of the page warnings.
    m_time = makeLabel(QString(), Theme::system(12), Theme::white(0.6), false, this);
    // No name of its own: a screen reader reads the line itself ("Elapsed 0:08, ..."). A
    // stop on the Tab path while shown, so that it can be heard at all: the progress
    // bar's description is not read out with its percentage.
    m_time->setFocusPolicy(Qt::TabFocus);
    column->addWidget(m_time);
    const QFont warningFont = Theme::system(12, QFont::DemiBold);
    m_stall = makeLabel(QString(), warningFont, Theme::orange(), true, this);
    column->addWidget(m_stall);
    m_lowSpace = makeLabel(QString(), warningFont, Theme::orange(), true, this);
    column->addWidget(m_lowSpace);
    m_logFile = makeLabel(QString(), warningFont, Theme::orange(), true, this);
    column->addWidget(m_logFile);
    revealWhenShown(m_stall);
    revealWhenShown(m_lowSpace);
    // While the build is held elsewhere: who holds it, and for a previous run that is still
    // stopping, a way to end it now.
    m_otherBuildRow = new QWidget(this);
    auto* otherLine = new QHBoxLayout(m_otherBuildRow);
    otherLine->setContentsMargins(0, 0, 0, 0);
    m_otherBuild = makeLabel(QString(), warningFont, Theme::orange(), true, m_otherBuildRow);
    m_stopOther = new SecondaryButton(tr("Stop it now"), m_otherBuildRow);
    otherLine->addWidget(m_otherBuild, 1);
    otherLine->addWidget(m_stopOther, 0, Qt::AlignTop);
    column->addWidget(m_otherBuildRow);
    revealWhenShown(m_otherBuildRow);
    revealWhenShown(m_logFile);

    m_progress = new QProgressBar(this);
    m_progress->setRange(0, kStageCount);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    m_progress->setAccessibleName(tr("Build progress"));
    const QColor a = Theme::accent();
    m_progress->setStyleSheet(
        QStringLiteral("QProgressBar { background: rgba(255,255,255,38); border: none;"
                       " border-radius: 3px; }"
                       "QProgressBar::chunk { background: rgb(%1,%2,%3); border-radius: 3px; }")
            .arg(a.red())
            .arg(a.green())
            .arg(a.blue()));
    column->addWidget(m_progress);

    m_chips = new StageChips(model, this);
    column->addWidget(m_chips);

    auto* panel = new RoundedPanel(8, Theme::panel(), this);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(8, 8, 8, 8);
    m_log = new LogView(model, panel);
    panelLayout->addWidget(m_log);
    // Find works from anywhere in the window while this page shows, not only with the log
    // focused: the focus may be on Back, or held by the window.
    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, m_log, &LogView::openFind);
    // The log takes the height the rest leaves, down to a few lines: on a short screen, or
    // with large text, it is the log that shrinks, and the run's status, progress and
    // controls stay in view without scrolling. Its own size hint (a screenful of lines)
    // would make the page taller than its area and push Cancel below the fold.
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    panel->setMinimumHeight(kLogMinimumLines * m_log->fontMetrics().lineSpacing() +
                            panelLayout->contentsMargins().top() +
                            panelLayout->contentsMargins().bottom() + 2 * m_log->frameWidth());
    column->addWidget(panel, 1);

    auto* buttons = new QHBoxLayout;
    m_start = new PrimaryButton(tr("Start build"), this);
    m_cancel = new SecondaryButton(tr("Cancel"), this);
    m_cancelling = new QWidget(this);
    auto* cancellingLine = new QHBoxLayout(m_cancelling);
    cancellingLine->setContentsMargins(0, 0, 0, 0);
    cancellingLine->addWidget(new Spinner(m_cancelling));
    cancellingLine->addWidget(
        makeLabel(tr("Cancelling..."), Theme::system(13), Theme::white(), false, m_cancelling));
    m_continue = new PrimaryButton(tr("Continue"), this);
    m_resume = new PrimaryButton(tr("Resume"), this);
    m_showLog = new SecondaryButton(tr("Show log file"), this);
    m_copyReport = new SecondaryButton(tr("Copy problem report"), this);
    for (QWidget* w : {static_cast<QWidget*>(m_start), static_cast<QWidget*>(m_cancel),
                       m_cancelling, static_cast<QWidget*>(m_continue),
                       static_cast<QWidget*>(m_resume), static_cast<QWidget*>(m_copyReport)})
        buttons->addWidget(w);
    buttons->addStretch(1);
    buttons->addWidget(m_showLog);
    column->addLayout(buttons);

    connect(m_start, &QPushButton::clicked, model, [this] { m_model->startBuild(); });
    connect(m_cancel, &QPushButton::clicked, model, [this] { m_model->cancel(); });
    connect(m_continue, &QPushButton::clicked, model, [this] { m_model->setStep(Step::done); });
    connect(m_resume, &QPushButton::clicked, model, [this] { m_model->startBuild(); });
    connect(m_stopOther, &QPushButton::clicked, model, [this] { m_model->stopOtherBuild(); });
    connect(m_copyReport, &QPushButton::clicked, model, [this] {
        m_model->copyProblemReport();
        announce(this, tr("Problem report copied."));
    });
    connect(m_showLog, &QPushButton::clicked, model, [this] {
        // Revealed whether or not the file exists yet.
        announce(this, tr("Showing the log file."));
        if (Desktop* desktop = m_model->desktop()) desktop->reveal(Paths::buildLog());
    });

    connect(model, &Model::stateChanged, this, [this] {
        updateStatus();
        updateControls();
        speakState();
    });
    connect(model, &Model::stageNameChanged, this, &BuildPage::updateStatus);
    // The stage's number and name arrive one after the other: the line changes once, when
    // both are there (else a screen reader reads a wrong line first, then the right one).
    // A number that comes alone is shown once the event loop runs.
    connect(model, &Model::stageIndexChanged, this, &BuildPage::updateStatus, Qt::QueuedConnection);
    connect(model, &Model::stagesDoneChanged, this, &BuildPage::updateProgress);
    connect(model, &Model::buildTimeTextChanged, this, &BuildPage::updateComforts);
    connect(model, &Model::stallTextChanged, this, &BuildPage::updateComforts);
    connect(model, &Model::lowSpaceTextChanged, this, &BuildPage::updateComforts);
    connect(model, &Model::logFileWarningChanged, this, &BuildPage::updateComforts);
    updateStatus();
    updateControls();
    updateProgress();
    updateComforts();
    connect(model, &Model::otherBuildTextChanged, this, &BuildPage::updateOtherBuild);
    updateOtherBuild();
}

void BuildPage::updateOtherBuild() {
    const QString text = m_model->otherBuildText();
    if (m_otherBuild->text() != text) m_otherBuild->setText(text);
    m_stopOther->setVisible(m_model->canStopOtherBuild());
    m_otherBuildRow->setVisible(!text.isEmpty());
}

void BuildPage::updateStatus() {
    const QString text = statusText(*m_model);
    if (m_title->subtitle() != text) m_title->setSubtitle(text);
    // Each stage is said once per run, when its number and name are both there.
    if (m_model->state().is(BuildState::Kind::running) && !m_model->stageName().isEmpty() &&
        !m_stagesSaid.contains(m_model->stageIndex())) {
        const int index = m_model->stageIndex();
        m_stagesSaid.insert(index);
        // Out of date once the run has moved past it or ended: a quick run would otherwise
        // be heard going on after its outcome.
        announce(this, text, [model = QPointer<Model>(m_model), index] {
            return model && model->state().is(BuildState::Kind::running) &&
                   model->stageIndex() == index;
        });
    }
}

QString BuildPage::firstErrorLine() const {
    LogLines* lines = m_log->lines();
    lines->flush();
    for (int i = 0; i < lines->count(); ++i)
        if (lines->at(i).mark == LineMark::error) return lines->at(i).text.left(300);
    return {};
}

void BuildPage::speakState() {
    using K = BuildState::Kind;
    const K kind = m_model->state().kind;
    const K before = m_lastKind;
    m_lastKind = kind;
    if (kind == before) return;
    switch (kind) {
    case K::running: m_stagesSaid.clear(); return;
    case K::cancelling:
        // The Cancel button is gone; what happens now is said instead.
        // (No ellipsis: speech reads it out as "dot dot dot".)
        announce(this, tr("Cancelling. Stopping after the current step."));
        return;
    case K::failed: {
        // The model adds its closing line after the state: read once the loop runs.
        const bool cancelled = before == K::cancelling;
        QTimer::singleShot(0, this, [this, cancelled] {
            if (!m_resume->isVisible()) return;
            QString what = cancelled ? tr("Cancelled. Resume continues; finished "
                                          "stages are skipped.")
                                     : firstSentence(statusText(*m_model));
            if (!cancelled) {
                const QString error = firstErrorLine();
                if (!error.isEmpty()) what += QLatin1Char(' ') + error;
            }
            // The next step is Resume: the focus goes there and says why.
            m_resume->setAccessibleDescription(what);
            static_cast<StyledButton*>(m_resume)->showKeyboardFocus();
        });
        return;
    }
    case K::finished:
        // A real run moves on to the Done page, which says the outcome as it opens.
        if (m_model->lastRunWasDry()) announce(this, statusText(*m_model));
        return;
    case K::idle: return;
    }
}

void BuildPage::updateControls() {
    using K = BuildState::Kind;
    const K kind = m_model->state().kind;
    m_start->setVisible(kind == K::idle);
    m_cancel->setVisible(kind == K::running);
    m_cancelling->setVisible(kind == K::cancelling);
    // After a dry run there is no app, so nothing leads on to the page that acts on it.
    m_continue->setVisible(kind == K::finished && !m_model->lastRunWasDry());
    m_resume->setVisible(kind == K::failed);
    m_copyReport->setVisible(kind == K::failed);
}

void BuildPage::updateComforts() {
    for (const auto& [label, text] :
         {std::pair{m_time, m_model->buildTimeText()}, std::pair{m_stall, m_model->stallText()},
          std::pair{m_lowSpace, m_model->lowSpaceText()},
          std::pair{m_logFile, m_model->logFileWarning()}}) {
        // A warning is said as it appears (the time line is read when asked for).
        if (label != m_time && isVisible() && label->isHidden() && !text.isEmpty())
            announce(this, text);
        if (label->text() != text) label->setText(text);
        label->setVisible(!text.isEmpty());
    }
    // For tools that read a value's description too.
    m_progress->setAccessibleDescription(m_model->buildTimeText());
}

void BuildPage::updateProgress() { m_progress->setValue(int(m_model->stagesDone().size())); }

}  // namespace kvn
