#pragma once

#include <QFrame>

class QLabel;
class QLineEdit;

namespace kvn {

// The small find bar over the log: a field, the match count, previous, next and close. It
// asks for what the user wants (Return, Shift+Return, Escape and its buttons); the log view
// does the finding.
class LogFindBar : public QFrame {
    Q_OBJECT
public:
    explicit LogFindBar(QWidget* parent);
    QLineEdit* field() const { return m_field; }
    QLabel* countLabel() const { return m_count; }
    void setCount(int current, int total, bool more);

signals:
    void previousRequested();
    void nextRequested();
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_field;
    QLabel* m_count;
};

}  // namespace kvn
