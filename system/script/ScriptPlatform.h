#pragma once
// Operating-system services of the built-in functions, one implementation per platform
// (ScriptPlatform_posix.cpp, ScriptPlatform_win32.cpp).
#include <string>

// Starts the command line as a program of its own and does not wait for it. 0, or -1 with a
// reason.
int StartProgram(const std::string& commandLine, std::string& error);
