#pragma once

#include <QWidget>

class QCheckBox;

namespace kvn {

class Model;

// The first page: five statements and the acknowledgement bound to `accepted`.
class WelcomePage : public QWidget {
    Q_OBJECT
public:
    explicit WelcomePage(Model* model, QWidget* parent = nullptr);
    QCheckBox* acknowledgement() const { return m_ack; }

private:
    Model* m_model;
    QCheckBox* m_ack;
};

}  // namespace kvn
