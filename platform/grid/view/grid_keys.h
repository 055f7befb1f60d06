#pragma once
// Which of the grid's edit keys a key press is. A Ctrl form counts whenever Ctrl is held,
// whatever other modifiers are held with it (Ctrl+Alt+C is Ctrl+C, Ctrl+Shift+Delete is
// Ctrl+Delete); Shift+Insert and Shift+Delete count when Shift is held without Ctrl.
// Letters are recognised on the Latin key and on the Cyrillic letter of the same key of the
// Russian layout (С for C, Ч for X, М for V, Ф for A, А for F).

#include <Qt>

enum class TGridKeyCommand {
  None,
  Copy,        // Ctrl+C, Ctrl+Insert
  Cut,         // Ctrl+X, Shift+Delete
  Paste,       // Ctrl+V, Shift+Insert
  Delete,      // Ctrl+Delete
  SelectAll,   // Ctrl+A
  Find,        // Ctrl+F
};

TGridKeyCommand GridKeyCommand(int key, Qt::KeyboardModifiers modifiers);
