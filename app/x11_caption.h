#pragma once
// An empty caption on X11. Qt's X11 platform names a window whose title is empty after the
// application (the program's file name), so an INI caption that is empty would show "spr".
// ShowEmptyCaption gives such a window an empty name again; elsewhere it does nothing.

class QWindow;

// When the window's title is empty and it runs on X11: sets its _NET_WM_NAME to "".
void ShowEmptyCaption(QWindow* window);
