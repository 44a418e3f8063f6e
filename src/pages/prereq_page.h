/*
 * A page widget that ContentView::createPage makes for Step::prereqs.
 */
#pragma once

#include <QWidget>

namespace kvn {

class Model;

class PrereqPage : public QWidget {
    Q_OBJECT
public:
    explicit PrereqPage(Model* model, QWidget* parent = nullptr);

private:
    Model* m_model;
};

}  // namespace kvn
