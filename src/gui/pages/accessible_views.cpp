/*
 * Keeps a table of makers for accessible views and gives Qt the matching one when it asks about a
 * widget. Both register functions install one shared factory, then add to a static registry that
 * the factory reads. A maker registered for the asked class is tried before the property list.
 */
#include "gui/pages/accessible_views.h"

#include <QAccessible>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <utility>

namespace kvn {

namespace {

struct Registry {
    QHash<QString, AccessibleViewMaker> byClass;
    // A list, so properties are tried in the order they were registered and the first true one
    // wins.
    QList<std::pair<QByteArray, AccessibleViewMaker>> byProperty;
};

Registry& registry() {
    static Registry r;
    return r;
}

// Qt asks once for each class up the object's chain, the object's own class first.
QAccessibleInterface* factory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    const Registry& r = registry();
    if (const AccessibleViewMaker make = r.byClass.value(className)) return make(widget);
    // Reached on the first ask, for the object's own class, so a true property wins over a view
    // registered for a base class.
    for (const auto& [property, make] : r.byProperty)
        if (object->property(property.constData()).toBool()) return make(widget);
    return nullptr;
}

void installFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace

void registerAccessibleView(const char* className, AccessibleViewMaker make) {
    installFactory();
    const QString name = QString::fromLatin1(className);
    Registry& r = registry();
    if (!r.byClass.contains(name)) r.byClass.insert(name, make);
}

void registerAccessibleViewByProperty(const char* property, AccessibleViewMaker make) {
    installFactory();
    Registry& r = registry();
    for (const auto& entry : std::as_const(r.byProperty))
        if (entry.first == property) return;
    r.byProperty.append({QByteArray(property), make});
}

}  // namespace kvn
