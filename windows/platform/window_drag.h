#pragma once
// Moving a borderless window with the mouse.

class QWidget;

namespace WindowDrag {

// Hands the window to the system's interactive move (StartSystemMove). When the
// platform refuses, the window follows the mouse itself until the button is
// released. The mouse button must be down.
void StartMove(QWidget* window);

// The system's move of the window under the mouse; false when the platform has
// none. Windows: the mouse capture released, then WM_SYSCOMMAND with
// SC_MOVE | HTCAPTION to the window's own handle (the call returns when the button
// is released). Elsewhere, and on Qt's platforms other than "windows" (offscreen),
// QWindow::startSystemMove. In window_drag_linux.cpp and window_drag_windows.cpp.
bool StartSystemMove(QWidget* window);

} // namespace WindowDrag
