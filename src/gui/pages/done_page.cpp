#include "gui/pages/done_page.h"

#include "core/model/model.h"
#include "core/platform/desktop.h"
#include "core/platform/platform_table.h"
#include "gui/pages/bullet.h"
#include "gui/pages/page_start.h"
#include "gui/pages/page_title.h"
#include "gui/widgets/buttons.h"
#include "gui/widgets/flow_row.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kvn {

DonePage::DonePage(Model* model, QWidget* parent) : QWidget(parent), m_model(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    m_title = new PageTitle(tr("Korvane is ready"), QString(), this);
    column->addWidget(m_title);

    auto* buttons = new FlowRow(12);
    m_open = new PrimaryButton(tr("Open Korvane"), this);
    m_move = new SecondaryButton(tr(platform().moveToApplications), this);
    m_showFolder = new SecondaryButton(tr("Show build folder"), this);
    buttons->addWidget(m_open);
    buttons->addWidget(m_move);
    buttons->addWidget(m_showFolder);
    column->addLayout(buttons);
    // The page starts at its first action: the outcome is said with it.
    setPageStart(this, m_open);

    m_keep = new Bullet(QStringLiteral("externaldrive"), QString(), this);
    column->addWidget(m_keep);
    column->addWidget(new Bullet(QStringLiteral("hand.raised"),
                                 tr("Everything the build produced comes from your "
                                    "own dump. Do not share the app or the build "
                                    "folder."),
                                 this));
    column->addWidget(new Bullet(QStringLiteral("arrow.clockwise"),
                                 tr("To change options or update, open Korvane Setup "
                                    "again and build into the same folder; finished "
                                    "stages are reused."),
                                 this));
    column->addStretch(1);

    connect(m_open, &QPushButton::clicked, model, [this] { m_model->openApp(); });
    connect(m_move, &QPushButton::clicked, model, [this] { m_model->moveToApplications(); });
    connect(m_showFolder, &QPushButton::clicked, model, [this] {
        // The build folder exactly as stored: it keeps the app's data even after a move.
        if (Desktop* desktop = m_model->desktop()) desktop->reveal(m_model->out());
    });
    connect(model, &Model::movedAppChanged, this, &DonePage::refresh);
    connect(model, &Model::outChanged, this, &DonePage::refresh);
    refresh();
}

void DonePage::refresh() {
    const std::optional<QString> moved = m_model->movedApp();
    m_title->setSubtitle(tr("Your build is at %1.").arg(moved.value_or(m_model->appPath())));
    m_move->setVisible(!moved.has_value());
    m_keep->setText(tr("Keep the build folder: the app reads your game files and saves from %1.")
                        .arg(m_model->out() + QStringLiteral("/data")));
}

}  // namespace kvn
