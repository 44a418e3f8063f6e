#pragma once

#include <QList>
#include <QWidget>

class QLabel;

namespace kvn {

class Model;
class PathRow;

// The Game files page: the dump, keys, title keys and fonts folder, and the file message.
class FilesPage : public QWidget {
    Q_OBJECT
public:
    explicit FilesPage(Model* model, QWidget* parent = nullptr);
    const QList<PathRow*>& rows() const { return m_rows; }
    QLabel* message() const { return m_message; }
    QLabel* unsavedMessage() const { return m_unsaved; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateMessage();

    Model* m_model;
    QList<PathRow*> m_rows;
    QLabel* m_message;
    QLabel* m_unsaved;  // a choice made here could not be saved
};

}  // namespace kvn
