#pragma once

#include <QString>

class QPushButton;
class QWidget;

// Buttons that read as links: flat, as wide as their title, in the link colour and the callout
// font, with a pointing hand. Their title is shown as given ("&" too, never a shortcut marker), and is also their
// accessible name until the caller names them otherwise.
namespace LinkButton {

[[nodiscard]] QPushButton *make(const QString &title, QWidget *parent);

// `text` as a button or menu title: "&" shown as itself, not taken as a shortcut marker.
[[nodiscard]] QString literal(QString text);

} // namespace LinkButton
