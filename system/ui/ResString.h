#pragma once
// String-resource helpers: the texts of a program's string table. Win32 only.
#include <windows.h>

#include <string>

// The string resource of that id from the module; the empty text when there is none.
std::string LoadResString(HINSTANCE module, UINT id);
// Copies it into a buffer (at most size - 1 characters, always terminated); its length.
int LoadResString(HINSTANCE module, UINT id, char* buffer, int size);
// The resource text with each "%s" replaced by the next argument (in order; missing arguments
// give empty texts). Only "%s" and "%%" are read, so a text can never take more arguments
// than it is given.
std::string FormatResString(HINSTANCE module, UINT id, std::initializer_list<std::string> arguments);
// A message box whose text and caption are string resources.
int ResMessageBox(HWND owner, HINSTANCE module, UINT textId, UINT captionId, UINT type);
