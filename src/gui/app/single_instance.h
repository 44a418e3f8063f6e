#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace kvn {

// One window per user session: the first launch holds the application's name on the session
// bus and answers the desktop's standard activation call; a second launch calls it, passing
// its activation token, and ends.
class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    // The bus name, the desktop entry's name.
    static QString serviceName();
    static QString objectPath();

    // True when another launch already runs and was asked to come forward (this one should
    // end); false when this launch holds the name now, or there is no session bus.
    // Every wait on the bus is bounded.
    static bool handOver();

    // Answers activation on the bus while it lives.
    explicit SingleInstance(QObject* parent = nullptr);

public slots:
    Q_SCRIPTABLE void Activate(const QVariantMap& platformData);
    Q_SCRIPTABLE void Open(const QStringList& uris, const QVariantMap& platformData);
    Q_SCRIPTABLE void ActivateAction(const QString& name, const QVariantList& parameter,
                                     const QVariantMap& platformData);

signals:
    // Another launch, or the desktop, asks for the window; token may be empty.
    void activated(const QString& token);
};

}  // namespace kvn
