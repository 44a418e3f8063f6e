#include "gui/pages/page_start.h"

#include "gui/pages/heading_label.h"
#include "gui/pages/page_title.h"

#include <QEvent>
#include <QVariant>

namespace kvn {

namespace {

const char* const kPageStart = "kvnPageStart";

// Gives a control the description it had before, once the focus leaves it.
class DescriptionForArrival : public QObject {
public:
    DescriptionForArrival(QWidget* control, const QString& earlier)
        : QObject(control), m_earlier(earlier) {
        control->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut) {
            static_cast<QWidget*>(watched)->setAccessibleDescription(m_earlier);
            deleteLater();
        }
        return false;
    }

private:
    QString m_earlier;
};

}  // namespace

QString firstSentence(const QString& text) {
    const qsizetype end = text.indexOf(QLatin1String(". "));
    return end < 0 ? text.trimmed() : text.left(end + 1).trimmed();
}

void setPageStart(QWidget* page, QWidget* start) {
    page->setProperty(kPageStart, QVariant::fromValue(static_cast<QObject*>(start)));
}

void focusPageStart(QWidget* page, const QString& where, const QString& extra) {
    if (!page) return;
    auto* start = qobject_cast<QWidget*>(page->property(kPageStart).value<QObject*>());
    auto* heading = page->findChild<HeadingLabel*>();
    if (!start || !start->isVisibleTo(page)) start = heading;
    if (!start) return;
    const auto* title = page->findChild<PageTitle*>();
    QStringList parts;
    const auto add = [&parts](QString part) {
        part = part.trimmed();
        if (part.isEmpty()) return;
        if (!part.endsWith(QLatin1Char('.')) && !part.endsWith(QLatin1Char('?')))
            part += QLatin1Char('.');
        parts << part;
    };
    add(where);
    // A control starts the page: its heading is said too, as it is not focused.
    if (start != heading && title) add(title->title());
    if (title) add(firstSentence(title->subtitle()));
    add(extra);
    const QString description = parts.join(QLatin1Char(' '));
    if (start == heading) {
        // Reached only here (and by a click), never by Tab: the controls keep their order.
        if (heading->focusPolicy() == Qt::NoFocus) heading->setFocusPolicy(Qt::ClickFocus);
        heading->setAccessibleDescription(description);
    } else {
        new DescriptionForArrival(start, start->accessibleDescription());
        start->setAccessibleDescription(description);
    }
    start->setFocus(Qt::OtherFocusReason);
}

}  // namespace kvn
