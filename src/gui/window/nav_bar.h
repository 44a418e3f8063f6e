#pragma once

#include "core/model/types.h"

#include <QWidget>

namespace kvn {

class Model;
class PrimaryButton;
class SecondaryButton;

// The row under every page: Back at the left, Continue at the right, each only where the
// walk through the pages allows it. Re-evaluated on every model change. Return or Enter
// anywhere in the window presses Continue when it is enabled; Escape goes Back when shown
// (see takeKey).
class NavBar : public QWidget {
    Q_OBJECT
public:
    explicit NavBar(Model* model, QWidget* parent = nullptr);

    SecondaryButton* backButton() const { return m_back; }
    PrimaryButton* continueButton() const { return m_continue; }

    // The rules, for the window and the tests.
    static bool backShown(const Model& model);
    static bool continueShown(const Model& model);
    static bool mayContinue(const Model& model);
    // Why Continue is disabled, said to screen reader users (empty when it is enabled):
    // on arriving at a page, when the reason changes, and on Return while it is disabled.
    static QString continueReason(const Model& model);

    // Return, Enter and Escape that no control of the window took for itself: the window's
    // content passes them here. Keys in an open list, a menu or a dialog never come here,
    // as those are windows of their own (a window-wide shortcut would fire for them too,
    // after the list has closed on the same key). True when the key is one of the three.
    bool takeKey(int key, Qt::KeyboardModifiers modifiers);

public slots:
    void goBack();
    void goOn();

private:
    void follow();

    Model* m_model;
    Step m_reasonStep;
    QString m_reason;
    SecondaryButton* m_back;
    PrimaryButton* m_continue;
};

}  // namespace kvn
