/*
 * A page widget that ContentView::createPage makes for Step::done.
 */
#pragma once

#include <QWidget>

namespace kvn {

class Model;

class DonePage : public QWidget {
    Q_OBJECT
public:
    explicit DonePage(Model* model, QWidget* parent = nullptr);

private:
    Model* m_model;
};

}  // namespace kvn
