#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QTimer>

namespace kvn {

class Model;

// The on-screen log as a list model that follows the model's log incrementally. Appends and
// trims are collected and applied once per flush (a short timer), so a tool that writes as
// fast as it can costs one row insertion per flush rather than one per line.
class LogLines : public QAbstractListModel {
    Q_OBJECT
public:
    explicit LogLines(Model* model, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Applies what is pending; true when the row count changed.
    bool flush();
    bool hasPending() const { return m_pendingAppend > 0 || m_gone > 0; }

    // Orange for lines that begin with "error" (exact case, first character), else white.
    static QColor lineColor(const QString& line);

signals:
    void flushed(bool countChanged);

private:
    void schedule();

    Model* m_model;
    QTimer m_timer;
    int m_count = 0;          // rows the view knows about
    int m_gone = 0;           // of those, rows at the front already cut from the log
    int m_pendingAppend = 0;  // lines added to the log since the last flush
};

// The list of log lines: monospaced 11, one uniform row per line, only visible rows painted;
// rows can be selected and copied (Ctrl+C or the context menu). Follows the newest line
// whenever the line count changes.
class LogView : public QListView {
    Q_OBJECT
public:
    explicit LogView(Model* model, QWidget* parent = nullptr);
    LogLines* lines() const { return m_lines; }
    // Puts the selected lines, in log order, on the clipboard.
    void copySelection();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    Model* m_model;
    LogLines* m_lines;
    // The newest line is kept at the bottom edge through resizes and the first showing,
    // unless the user has scrolled away from the end since the last new line.
    bool m_followEnd = true;
};

}  // namespace kvn
