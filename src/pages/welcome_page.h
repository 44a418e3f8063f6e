/*
 * A page widget that ContentView::createPage makes for Step::welcome.
 */
#pragma once

#include <QWidget>

namespace kvn {

class Model;

class WelcomePage : public QWidget {
    Q_OBJECT
public:
    explicit WelcomePage(Model* model, QWidget* parent = nullptr);

private:
    Model* m_model;
};

}  // namespace kvn
