/*
 * Lays out the page for Step::files: a title at the top and stretch below it, which takes up the
 * spare height.
 */
#include "pages/files_page.h"

#include "model/model.h"
#include "pages/page_title.h"

#include <QVBoxLayout>

// Placeholder until the page lands.
namespace kvn {

FilesPage::FilesPage(Model* model, QWidget* parent) : QWidget(parent), m_model(model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PageTitle(QStringLiteral("FilesPage"), QString(), this));
    layout->addStretch(1);
}

}  // namespace kvn
