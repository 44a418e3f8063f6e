#pragma once

#include "core/model/types.h"

#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kvn {

class ElidedLabel;
class Model;
class SymbolView;

// One prerequisite: status symbol, title, detail (two lines at most, cut in the middle) and,
// when missing, an "Install" button.
class PrereqRow : public QWidget {
    Q_OBJECT
public:
    PrereqRow(Model* model, const Prereq& record, QWidget* parent = nullptr);
    const Prereq& record() const { return m_record; }
    SymbolView* status() const { return m_status; }
    QLabel* title() const { return m_title; }
    ElidedLabel* detail() const { return m_detail; }
    QPushButton* installButton() const { return m_install; }  // null when present

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Prereq m_record;
    SymbolView* m_status;
    QLabel* m_title;
    ElidedLabel* m_detail;
    QPushButton* m_install = nullptr;
};

// The Prerequisites page: the check's results, the re-check button and the skip link. Both
// stay usable while a check runs, however long it takes.
class PrereqPage : public QWidget {
    Q_OBJECT
public:
    // A list longer than this shows its first rows and says how many more there are: a row
    // is a few widgets, and thousands of them would keep the window busy.
    static constexpr int kMaxRows = 100;

    explicit PrereqPage(Model* model, QWidget* parent = nullptr);

    QWidget* checkingRow() const { return m_checkingRow; }
    QLabel* checkMessage() const { return m_message; }
    const QList<PrereqRow*>& rows() const { return m_rows; }
    QLabel* moreRows() const { return m_more; }
    QPushButton* checkButton() const { return m_check; }
    QLabel* note() const { return m_note; }
    QPushButton* skipButton() const { return m_skip; }
    QLabel* kitWarning() const { return m_kitWarning; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildRows();
    void updateChecking();
    void updateFooter();
    void updateKitWarning();

    Model* m_model;
    QWidget* m_checkingRow;
    QLabel* m_message;
    QVBoxLayout* m_rowsLayout;
    QList<PrereqRow*> m_rows;
    QLabel* m_more;
    QPushButton* m_check;
    QLabel* m_note;
    QPushButton* m_skip;
    QLabel* m_kitWarning;
};

}  // namespace kvn
