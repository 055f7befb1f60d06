#pragma once
// The clipboard object's backend over QClipboard (needs a QGuiApplication).
//
// Formats map to these MIME types:
//   CF_UNICODETEXT      text/plain: UTF-8 of the UTF-16 text up to its first 0 character
//   "Csv"               text/csv
//   "Rich Text Format"  text/rtf
//   "VCLDBIF"           application/x-vcldbif
//   other names         application/x-<name, lower case, characters outside [a-z0-9.+-] as "-">
// The registered formats carry their blocks' bytes as they are. Reading, the clipboard's
// plain text is a text/plain type (UTF-8 when it names no charset; another charset is
// decoded when Qt knows it, else that type is not text) or UTF8_STRING, a UTF-8 type
// preferred; no other type is text (text/uri-list, text/html, ...). CF_TEXT is that text
// converted to ANSI (what CP1251 cannot hold becomes "?"), with lone
// LF line ends turned into CR LF (the line end of the program's text) and one 0 byte
// appended; CF_UNICODETEXT is that text as UTF-16 with a 0 character. The clipboard cannot
// be opened ("Cannot open clipboard") without a QGuiApplication, off its thread, or when
// Qt has no clipboard.

#include <QString>

#include "platform/core/clipboard.h"

// Installs the Qt clipboard as the backend of the process's clipboard object.
void InstallQtClipboard();

// The MIME type of a format; empty when the format has none here.
QString ClipboardMimeType(TClipboardFormat format);
