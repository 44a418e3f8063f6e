/*
 * A page widget that ContentView::createPage makes for Step::build.
 */
#pragma once

#include <QWidget>

namespace kvn {

class Model;

class BuildPage : public QWidget {
    Q_OBJECT
public:
    explicit BuildPage(Model* model, QWidget* parent = nullptr);

private:
    Model* m_model;
};

}  // namespace kvn
