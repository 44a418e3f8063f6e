#pragma once

#include <QAccessibleInterface>
#include <QWidget>

namespace kvn {

// What assistive tools find in the widgets that need more than Qt gives them. Each layer
// registers the views of its own classes before it makes one of them (the pages theirs,
// the window its own), and a single factory, installed with the first, hands them out.

using AccessibleViewMaker = QAccessibleInterface* (*)(QWidget* widget);

// The view of the widgets of class `className` and of its subclasses (unless a closer class
// has one). The first registration of a class holds; registering it again does nothing.
void registerAccessibleView(const char* className, AccessibleViewMaker make);

template <class Widget>
void registerAccessibleView(AccessibleViewMaker make) {
    registerAccessibleView(Widget::staticMetaObject.className(), make);
}

// The view of any widget whose dynamic property `property` is true, where its own class has
// none registered.
void registerAccessibleViewByProperty(const char* property, AccessibleViewMaker make);

}  // namespace kvn
