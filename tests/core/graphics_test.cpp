/*
 * Checks that system colour constants resolve to fixed RGB values and that TFont::Assign copies
 * the name and style.
 */
#include "platform/core/graphics.h"

#include <gtest/gtest.h>

TEST(Graphics, SystemColoursResolveThroughTheClassicScheme) {
  EXPECT_EQ(ColorToRGB(clBtnFace), RGB(212, 208, 200));
  EXPECT_EQ(ColorToRGB(clWindow), clWhite);
  EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
  // RGB puts red in the low byte, so red 0, green 0x80 and blue 0xFF read as 0xFF8000. A plain
  // colour passes through unchanged.
  EXPECT_EQ(ColorToRGB(RGB(0, 0x80, 0xFF)), 0xFF8000);
  EXPECT_EQ(ColorToRGB(clNone), clNone);  // not a system colour: unchanged
  EXPECT_EQ(GetRValue(RGB(1, 2, 3)), 1);
  EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);
}

TEST(Graphics, FontCopyIsAssign) {
  TFont a;
  a.Name = "Tahoma";
  a.Style.Include(fsBold).Include(fsStrikeOut);
  TFont b;
  b.Assign(a);
  EXPECT_EQ(a, b);
  EXPECT_TRUE(b.Style.Contains(fsBold));
  EXPECT_FALSE(b.Style.Contains(fsItalic));
}
