/*
 * Maps a key code and its modifiers to one of the grid's edit commands. The Ctrl forms are checked
 * first and return whatever they find, so the Shift forms apply only when Ctrl is not held.
 */
#include "platform/grid/view/grid_keys.h"

namespace {

// The Latin letter of a key, also when the Russian layout gives its Cyrillic letter.
int LatinLetter(int key) {
  // Only these five key codes are changed; every other key, Latin or not, passes through as it is.
  switch (key) {
    case 0x0421: return Qt::Key_C;  // С
    case 0x0427: return Qt::Key_X;  // Ч
    case 0x041C: return Qt::Key_V;  // М
    case 0x0424: return Qt::Key_A;  // Ф
    case 0x0410: return Qt::Key_F;  // А
    default: return key;
  }
}

}  // namespace

TGridKeyCommand GridKeyCommand(int key, Qt::KeyboardModifiers modifiers) {
  const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
  const bool shift = modifiers.testFlag(Qt::ShiftModifier);
  if (ctrl) {
    switch (LatinLetter(key)) {
      case Qt::Key_C:
      case Qt::Key_Insert: return TGridKeyCommand::Copy;
      case Qt::Key_X: return TGridKeyCommand::Cut;
      case Qt::Key_V: return TGridKeyCommand::Paste;
      case Qt::Key_Delete: return TGridKeyCommand::Delete;
      case Qt::Key_A: return TGridKeyCommand::SelectAll;
      case Qt::Key_F: return TGridKeyCommand::Find;
      default: return TGridKeyCommand::None;
    }
  }
  // Reached only without Ctrl, so Ctrl+Shift+Insert is Copy from the branch above, not Paste.
  if (shift) {
    if (key == Qt::Key_Insert) return TGridKeyCommand::Paste;
    if (key == Qt::Key_Delete) return TGridKeyCommand::Cut;
  }
  return TGridKeyCommand::None;
}
