#pragma once
// The client's plain message boxes, in one place. The message window (see
// windows/dialogs/message_window.h) carries every message of the client's own; plain
// boxes remain only for "Внимание! Программа уже запущена.", "Данные
// отсутствуют", a template that cannot be opened, and the default error box that
// shows an exception no handler caught.
//
// Tests replace the boxes with a handler that records them and returns at once.

#include <QString>

#include "windows/platform/seam.h"

namespace MessageBoxes {

enum class Kind {
    Message, // plain box with one OK button, centred on the screen
    Error,   // the default error box of the message loop
};

// Shows a box of the kind; by default a real modal box.
Seam<void(Kind kind, const QString& text)>& seam();

// A plain modal box with the text and one OK button, centred on the screen; its
// caption is the application's title.
void showMessage(const QString& text);

// The default error box: an error icon, the text, one OK button.
void showError(const QString& text);

} // namespace MessageBoxes
