#pragma once
// The program's entry point and its start-up.

#include <functional>
#include <string>

class TForm1;

// The entry point: takes no arguments (the command line is not read) and returns when the
// program has ended.
void ProgramMain();

// The start-up of ProgramMain for the program at executablePath: the grid transfer formats
// and edit keys, the application object with its fixed title, the locale's format settings,
// the main window, the message loop until the window is closed, the window's destruction and
// the application's end. `shown`, when given, runs once the window is shown (for tools that
// drive the window from inside).
void RunProgram(const std::string& executablePath, const std::function<void(TForm1&)>& shown = {});
