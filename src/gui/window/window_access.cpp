#include "gui/window/window_access.h"

#include "gui/pages/accessible_views.h"
#include "gui/window/main_window.h"

#include <QAccessibleWidget>

namespace kvn {

namespace {

// The window's own close, minimise and maximise: buttons that a tool can press.
class WindowButtonView : public QAccessibleWidget {
public:
    explicit WindowButtonView(QWidget* button) : QAccessibleWidget(button, QAccessible::Button) {}
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        if (action == pressAction() && widget()->isEnabled())
            QMetaObject::invokeMethod(widget(), "clicked", Qt::QueuedConnection);
    }
};

}  // namespace

void installWindowAccess() {
    // The top level is the application's frame, named by its title (a plain widget would
    // be a nameless filler to a screen reader).
    registerAccessibleView<MainWindow>([](QWidget* w) -> QAccessibleInterface* {
        return new QAccessibleWidget(w, QAccessible::Window);
    });
    registerAccessibleView<WindowButton>(
        [](QWidget* w) -> QAccessibleInterface* { return new WindowButtonView(w); });
}

}  // namespace kvn
