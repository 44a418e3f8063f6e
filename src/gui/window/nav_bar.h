#pragma once

#include "core/model/types.h"

#include <QWidget>

namespace kvn {

class Model;
class PrimaryButton;
class SecondaryButton;

// The row under every page: Back at the left, Continue at the right, each where the model's
// walk through the pages offers it (Model::mayGoBack, continueShown, mayContinue). Redrawn
// on every model change. Return or Enter anywhere in the window presses Continue when it is
// enabled; Escape goes Back when shown (see takeKey).
class NavBar : public QWidget {
    Q_OBJECT
public:
    explicit NavBar(Model* model, QWidget* parent = nullptr);

    SecondaryButton* backButton() const { return m_back; }
    PrimaryButton* continueButton() const { return m_continue; }

    // Return, Enter and Escape that no control of the window took for itself: the window's
    // content passes them here. Keys in an open list, a menu or a dialog never come here,
    // as those are windows of their own (a window-wide shortcut would fire for them too,
    // after the list has closed on the same key). True when the key is one of the three.
    bool takeKey(int key, Qt::KeyboardModifiers modifiers);

public slots:
    // The presses, handed to the model (Model::goBack, Model::goOn).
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
