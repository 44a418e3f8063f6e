#pragma once

#include <QWidget>

class QLabel;

namespace kvn {

class SymbolView;

// A note row: a system symbol (16, accent) centred in a 22-point frame, then a wrapping
// sentence (system 13.5, white), 12 apart and aligned at the top.
class Bullet : public QWidget {
    Q_OBJECT
public:
    Bullet(const QString& icon, const QString& text, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;
    QString icon() const;

private:
    SymbolView* m_symbol;
    QLabel* m_text;
};

}  // namespace kvn
