#pragma once
// The clipboard object's backend over QClipboard (needs a QGuiApplication).

// Installs the Qt clipboard as the backend of the process's clipboard object.
void InstallQtClipboard();
