#pragma once
// Colours, fonts and alignment as the grid and the document writers use them.

#include <cstdint>

#include "platform/core/ansi_string.h"
#include "platform/core/set.h"

// 0x00BBGGRR (red in the low byte). A value whose high byte is 0xFF is a system colour
// whose low byte is its index; clNone and clDefault are markers, not colours.
using TColor = std::int32_t;

inline constexpr TColor RGB(int r, int g, int b) { return static_cast<TColor>((b << 16) | (g << 8) | r); }
inline constexpr TColor SystemColor(int index) { return static_cast<TColor>(0xFF000000u | static_cast<std::uint32_t>(index)); }

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

// System colours (index = the classic Windows COLOR_* number).
inline constexpr TColor clScrollBar = SystemColor(0);
inline constexpr TColor clBackground = SystemColor(1);
inline constexpr TColor clActiveCaption = SystemColor(2);
inline constexpr TColor clInactiveCaption = SystemColor(3);
inline constexpr TColor clMenu = SystemColor(4);
inline constexpr TColor clWindow = SystemColor(5);
inline constexpr TColor clWindowFrame = SystemColor(6);
inline constexpr TColor clMenuText = SystemColor(7);
inline constexpr TColor clWindowText = SystemColor(8);
inline constexpr TColor clCaptionText = SystemColor(9);
inline constexpr TColor clActiveBorder = SystemColor(10);
inline constexpr TColor clInactiveBorder = SystemColor(11);
inline constexpr TColor clAppWorkSpace = SystemColor(12);
inline constexpr TColor clHighlight = SystemColor(13);
inline constexpr TColor clHighlightText = SystemColor(14);
inline constexpr TColor clBtnFace = SystemColor(15);
inline constexpr TColor clBtnShadow = SystemColor(16);
inline constexpr TColor clGrayText = SystemColor(17);
inline constexpr TColor clBtnText = SystemColor(18);
inline constexpr TColor clInactiveCaptionText = SystemColor(19);
inline constexpr TColor clBtnHighlight = SystemColor(20);
inline constexpr TColor cl3DDkShadow = SystemColor(21);
inline constexpr TColor cl3DLight = SystemColor(22);
inline constexpr TColor clInfoText = SystemColor(23);
inline constexpr TColor clInfoBk = SystemColor(24);

// The RGB value (0x00BBGGRR) of a system colour, from the classic Windows scheme, so that
// exports do not depend on the desktop theme (button face 212, 208, 200; window white;
// window text black). An unknown index gives black.
TColor GetSysColor(int index);
// Changes the RGB value of a system colour, as a change of the desktop's colour scheme would
// (tests export under another scheme with it); gives the previous value. An unknown index
// changes nothing and gives black.
TColor SetSysColor(int index, TColor rgb);
// A system colour resolved through GetSysColor; any other value unchanged.
TColor ColorToRGB(TColor color);
inline constexpr int GetRValue(TColor c) { return c & 0xFF; }
inline constexpr int GetGValue(TColor c) { return (c >> 8) & 0xFF; }
inline constexpr int GetBValue(TColor c) { return (c >> 16) & 0xFF; }

enum class TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = Set<TFontStyle>;
inline constexpr TFontStyle fsBold = TFontStyle::fsBold;
inline constexpr TFontStyle fsItalic = TFontStyle::fsItalic;
inline constexpr TFontStyle fsUnderline = TFontStyle::fsUnderline;
inline constexpr TFontStyle fsStrikeOut = TFontStyle::fsStrikeOut;

inline constexpr int DEFAULT_CHARSET = 1;
inline constexpr int RUSSIAN_CHARSET = 204;

// A font: a value; copying it is Assign.
struct TFont {
  AnsiString Name = "MS Sans Serif";
  int Size = 8;  // points; may be negative
  TColor Color = clWindowText;
  TFontStyles Style;
  int Charset = DEFAULT_CHARSET;

  void Assign(const TFont& other) { *this = other; }
  bool operator==(const TFont&) const = default;
};

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
inline constexpr TAlignment taLeftJustify = TAlignment::taLeftJustify;
inline constexpr TAlignment taRightJustify = TAlignment::taRightJustify;
inline constexpr TAlignment taCenter = TAlignment::taCenter;
