#pragma once

#include <QDBusVariant>
#include <QObject>
#include <QString>

#include <chrono>

namespace kvn {

// The desktop's window-button layout, as its settings portal gives it (GNOME's
// "button-layout"): asked once, asynchronously and within a bound, then followed as it
// changes. Where no portal runs, or it has no such setting, nothing is said and the window
// keeps its own layout.
class DesktopButtonLayout : public QObject {
    Q_OBJECT
public:
    explicit DesktopButtonLayout(QObject* parent,
                                 std::chrono::milliseconds bound = std::chrono::seconds(3));

signals:
    // The setting's text, at start and on every change (parse it with parseButtonLayout).
    void read(const QString& text);

private slots:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);
};

}  // namespace kvn
