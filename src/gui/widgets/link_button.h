#pragma once

#include "gui/widgets/buttons.h"

#include <QFont>
#include <QSize>
#include <QString>
#include <QWidget>

namespace kvn {

// A button drawn as a link: accent-coloured text, no frame, underlined while hovered.
// Keyboard and focus ring as for the other buttons (the underline alone also means hover).
class LinkButton : public StyledButton {
    Q_OBJECT
public:
    LinkButton(const QString& label, const QFont& font, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kvn
