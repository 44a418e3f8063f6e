/*
 * A page widget that ContentView::createPage makes for Step::files.
 */
#pragma once

#include <QWidget>

namespace kvn {

class Model;

class FilesPage : public QWidget {
    Q_OBJECT
public:
    explicit FilesPage(Model* model, QWidget* parent = nullptr);

private:
    Model* m_model;
};

}  // namespace kvn
