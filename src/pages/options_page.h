/*
 * A page widget that ContentView::createPage makes for Step::options.
 */
#pragma once

#include <QWidget>

namespace kvn {

class Model;

class OptionsPage : public QWidget {
    Q_OBJECT
public:
    explicit OptionsPage(Model* model, QWidget* parent = nullptr);

private:
    Model* m_model;
};

}  // namespace kvn
