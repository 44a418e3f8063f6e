#pragma once

#include <QWidget>

class QLabel;

namespace kvn {

// The heading at the top of every page: the title in the display font (32) and a wrapping
// subtitle (system 14, white at 0.75), 4 apart, with 18 below.
class PageTitle : public QWidget {
    Q_OBJECT
public:
    PageTitle(const QString& title, const QString& subtitle, QWidget* parent = nullptr);
    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);
    QString title() const;
    QString subtitle() const;

private:
    QLabel* m_title;
    QLabel* m_subtitle;
};

}  // namespace kvn
