#include "gui/pages/path_row.h"

#include "core/model/model.h"
#include "core/model/path_walk.h"
#include "core/platform/desktop.h"
#include "gui/widgets/buttons.h"
#include "gui/widgets/elided_label.h"
#include "gui/widgets/rounded_panel.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/wrap_label.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace kvn {

PathRow::PathRow(Model* model, const QString& label, const QString& hint, Getter get, Setter set,
                 Notify notify, bool directory, bool optional, QWidget* parent)
    : QWidget(parent),
      m_model(model),
      m_label(label),
      m_get(get),
      m_set(set),
      m_directory(directory),
      m_optional(optional) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto* titleLine = new QHBoxLayout;
    titleLine->addWidget(
        makeLabel(label, Theme::system(14, QFont::DemiBold), Theme::white(), false, this));
    if (optional)
        titleLine->addWidget(
            makeLabel(tr("optional"), Theme::system(11), Theme::white(0.5), false, this));
    titleLine->addStretch(1);
    column->addLayout(titleLine);

    auto* pathLine = new QHBoxLayout;
    auto* box = new RoundedPanel(7, Theme::white(0.07), this);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(10, 6, 10, 6);
    m_path =
        new ElidedLabel(QString(), Theme::system(12, QFont::Normal, true), Theme::white(), 1, box);
    m_path->setTextDirection(Qt::LeftToRight);  // a path, in every layout direction
    boxLayout->addWidget(m_path);
    pathLine->addWidget(box, 1);
    // Every row has a "Choose..." button: their names say which row each one serves.
    const QString what = directory ? label : tr("%1 file").arg(label);
    m_choose = new SecondaryButton(tr("Choose..."), this);
    m_choose->setAccessibleName(tr("Choose %1").arg(what));
    pathLine->addWidget(m_choose);
    m_clear = new SecondaryButton(tr("Clear"), this);
    m_clear->setAccessibleName(tr("Clear %1").arg(what));
    pathLine->addWidget(m_clear);
    column->addLayout(pathLine);

    column->addWidget(makeLabel(hint, Theme::system(11.5), Theme::white(0.6), true, this));

    // The whole path, also when it is shown shortened: from the box's menu.
    m_copy = new QAction(tr("Copy Path"), m_path);
    m_path->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_path->addAction(m_copy);
    connect(m_copy, &QAction::triggered, this, [model = m_model, get = m_get] {
        const QString path = (model->*get)();
        if (Desktop* desktop = model->desktop(); desktop && !path.isEmpty())
            desktop->setClipboardText(path);
    });

    connect(m_choose, &QPushButton::clicked, this, &PathRow::choose);
    // The model and the setter captured by value: the same call through a captured this
    // crashed in the debug build with the undefined-behaviour checks. The focus moves to
    // the row's "Choose..." before "Clear" hides, so it stays in the row.
    connect(m_clear, &QPushButton::clicked, this,
            [model = m_model, set = m_set, clear = QPointer<QPushButton>(m_clear),
             choose = QPointer<StyledButton>(static_cast<StyledButton*>(m_choose))] {
                if (clear && choose && clear->hasFocus()) choose->showKeyboardFocus();
                (model->*set)(QString());
            });
    connect(model, notify, this, &PathRow::refresh);
    refresh();
}

void PathRow::choose() {
    Desktop* desktop = m_model->desktop();
    if (!desktop) return;
    const QString current = (m_model->*m_get)();
    const QString start = panelStartFolder(current);
    QPointer<StyledButton> button = static_cast<StyledButton*>(m_choose);
    QStringList filters;
    if (!m_directory) {
        if (!m_fileType.isEmpty()) filters << tr(".%1 files (*.%1)").arg(m_fileType);
        filters << tr("All Files (*)");
    }
    const std::optional<QString> chosen = desktop->choosePath(m_label, m_directory, start, filters);
    // Back from the panel, the keyboard goes on from the button that opened it.
    if (button) button->showKeyboardFocus();
    if (chosen && !chosen->isEmpty()) (m_model->*m_set)(*chosen);
}

void PathRow::refresh() {
    const QString path = (m_model->*m_get)();
    if (path.isEmpty()) {
        m_path->setText(tr("Not chosen"));
        m_path->setColor(Theme::white(0.45));
    } else {
        m_path->setText(path);
        m_path->setColor(Theme::white());
    }
    m_clear->setVisible(m_optional && !path.isEmpty());
    m_copy->setEnabled(!path.isEmpty());
    // The buttons say the row's value: the focus reaches them, not the path box.
    m_choose->setAccessibleDescription(m_path->text());
    m_clear->setAccessibleDescription(path);
}

}  // namespace kvn
