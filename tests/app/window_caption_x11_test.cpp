// The caption as the X server holds it: the window's name is exactly the INI value, also
// when that is empty (Qt's X11 platform would name the window after the program), and its
// icon name is the application title.

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "tests/app/app_test_support.h"

namespace {

// A text property of the window as the X server has it.
std::string X11Property(QWindow* window, const char* name) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11) return "<no X11>";
  xcb_connection_t* c = x11->connection();
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  if (!atom) return "<no atom>";
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, static_cast<xcb_window_t>(window->winId()), atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
      nullptr);
  std::free(atom);
  if (!reply) return "<no reply>";
  std::string value(static_cast<const char*>(xcb_get_property_value(reply)),
                    static_cast<size_t>(xcb_get_property_value_length(reply)));
  if (reply->type == XCB_ATOM_NONE) value = "<absent>";
  std::free(reply);
  return value;
}

}  // namespace

TEST(WindowCaptionX11, TheWindowNameIsTheIniValueEvenWhenEmpty) {
  for (const char* title : {"", "Справочник ЖЭК [*]"}) {
    SCOPED_TRACE(title);
    TWindowTest t;
    t.folder.WriteFile("spr.ini", std::string("[main]\ntitle=") + title + "\n");
    t.CreateOnSmall();
    t.Show();
    QGuiApplication::sync();
    EXPECT_EQ(X11Property(t.form->windowHandle(), "_NET_WM_NAME"), title);
    EXPECT_EQ(X11Property(t.form->windowHandle(), "_NET_WM_ICON_NAME"), kApplicationTitle);
  }
}
