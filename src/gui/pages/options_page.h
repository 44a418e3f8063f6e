#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

namespace kvn {

class ElidedLabel;
class Model;
class PathRow;

// The Options page: the build folder (with its default, the spaces warning and the folder
// check) and the render resolution.
class OptionsPage : public QWidget {
    Q_OBJECT
public:
    explicit OptionsPage(Model* model, QWidget* parent = nullptr);

    // (value stored in renderRes, label shown), in picker order.
    static const QList<QPair<QString, QString>>& resolutions();

    PathRow* folderRow() const { return m_folder; }
    QPushButton* useDefaultButton() const { return m_useDefault; }
    ElidedLabel* defaultPath() const { return m_defaultPath; }
    QLabel* spacesWarning() const { return m_spaces; }
    QLabel* outMessage() const { return m_outError; }
    QLabel* freeSpaceWarning() const { return m_lowSpace; }
    QLabel* unsavedMessage() const { return m_unsaved; }
    QComboBox* resolutionPicker() const { return m_picker; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateFolder();
    void updateResolution();

    Model* m_model;
    PathRow* m_folder;
    QPushButton* m_useDefault;
    ElidedLabel* m_defaultPath;
    QLabel* m_spaces;
    QLabel* m_outError;
    QLabel* m_lowSpace;
    QLabel* m_unsaved;  // a choice made here could not be saved
    QComboBox* m_picker;
};

}  // namespace kvn
