/*
 * Clears the name an X11 window shows when its Qt title is empty. It acts only when the window
 * already has a native handle and the application runs on X11. Both the UTF-8 _NET_WM_NAME and the
 * older WM_NAME are then replaced with zero-length values and sent at once.
 */
#include "app/x11_caption.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
  // A failed intern request gives no reply; XCB_ATOM_NONE then makes ShowEmptyCaption leave the
  // window alone. xcb allocates a reply with malloc, so it is released with free.
  if (!reply) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

}  // namespace

void ShowEmptyCaption(QWindow* window) {
  if (!window || !window->title().isEmpty() || !window->handle()) return;
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) return;
  xcb_connection_t* connection = x11->connection();
  const xcb_atom_t netWmName = Atom(connection, "_NET_WM_NAME");
  const xcb_atom_t utf8 = Atom(connection, "UTF8_STRING");
  if (netWmName == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE) return;
  const auto id = static_cast<xcb_window_t>(window->winId());
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, netWmName, utf8, 8, 0, "");
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, "");
  xcb_flush(connection);
}
