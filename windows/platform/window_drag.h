#pragma once
// Moving a borderless window with the mouse.

class QWidget;

namespace WindowDrag {

// Hands the window to the window manager's interactive move
// (QWindow::startSystemMove). When the platform refuses, the window follows the
// mouse itself until the button is released. The mouse button must be down.
void StartMove(QWidget* window);

} // namespace WindowDrag
