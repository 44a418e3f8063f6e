#pragma once

#include <QString>
#include <QWidget>

class QAction;
class QLabel;
class QPushButton;

namespace kvn {

class ElidedLabel;
class Model;

// A labelled path chooser bound to one text field of the model: the label (with an
// "optional" tag), the path on one line cut in the middle, "Choose..." and, for an optional
// row with a path, "Clear"; the hint below. Every change goes through the model's setter.
class PathRow : public QWidget {
    Q_OBJECT
public:
    using Getter = QString (Model::*)() const;
    using Setter = void (Model::*)(const QString&);
    using Notify = void (Model::*)();

    PathRow(Model* model, const QString& label, const QString& hint, Getter get, Setter set,
            Notify notify, bool directory = false, bool optional = false,
            QWidget* parent = nullptr);

    // Runs the open panel (where panelStartFolder says) and stores the chosen item through
    // the setter.
    void choose();
    // The extension the panel offers first, before all files (empty: all files only).
    void setFileType(const QString& extension) { m_fileType = extension; }

    QString label() const { return m_label; }
    ElidedLabel* pathBox() const { return m_path; }
    QPushButton* chooseButton() const { return m_choose; }
    QPushButton* clearButton() const { return m_clear; }

    QAction* copyAction() const { return m_copy; }

private:
    void refresh();

    Model* m_model;
    QString m_label;
    Getter m_get;
    Setter m_set;
    bool m_directory;
    bool m_optional;
    QString m_fileType;
    ElidedLabel* m_path;
    QPushButton* m_choose;
    QPushButton* m_clear;
    QAction* m_copy;
};

}  // namespace kvn
