#pragma once
// The conduit's texts by string id (ConduitStrings.h) and its HotSync log lines.
//
// ConduitText gives the library's string-table entry: the DLL installs a loader that reads its
// own string table; without one (or for an id the table lacks) the built-in English text.
// ConduitLog writes a string to the HotSync log with an activity code and the time stamp flag;
// ConduitLogText writes any text the same way (an object's text, a filled-in string).
#include <string>

using ConduitTextLoader = std::string (*)(int id);
void SetConduitTextLoader(ConduitTextLoader loader);

std::string ConduitText(int id);
void ConduitLog(int id, int activity);
void ConduitLogText(const std::string& text, int activity);
