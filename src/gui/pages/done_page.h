#pragma once

#include <QWidget>

class QPushButton;

namespace kvn {

class Bullet;
class Model;
class PageTitle;

// The last page: where the app is, open / move / show the build folder, and three notes.
class DonePage : public QWidget {
    Q_OBJECT
public:
    explicit DonePage(Model* model, QWidget* parent = nullptr);

    PageTitle* heading() const { return m_title; }
    QPushButton* openButton() const { return m_open; }
    QPushButton* moveButton() const { return m_move; }
    QPushButton* showFolderButton() const { return m_showFolder; }
    Bullet* keepNote() const { return m_keep; }

private:
    void refresh();

    Model* m_model;
    PageTitle* m_title;
    QPushButton* m_open;
    QPushButton* m_move;
    QPushButton* m_showFolder;
    Bullet* m_keep;
};

}  // namespace kvn
