#pragma once
// SichTexts: the backup tool's numbered texts (SichTextList.h). The program's string table
// holds the same texts; the Windows program installs a loader that reads them from there, and
// everything else (the portable core, the tests) reads the built-in table.
//
// Format replaces each "%s" and "%d" of a text, in order, by the next argument (a missing
// argument gives the empty text) and "%%" by a percent sign; nothing else in the text is read,
// so a text can never take more arguments than it is given.
#include <initializer_list>
#include <string>

namespace SichTexts {

// The text of that number; the empty text when there is none.
std::string Get(int id);
// The built-in text of that number (null when there is none).
const char* Builtin(int id);

using Loader = std::string (*)(int id);
// Texts come from the loader when one is installed (null: the built-in table again).
void SetLoader(Loader loader);

std::string Format(const std::string& text, std::initializer_list<std::string> arguments);
std::string Format(int id, std::initializer_list<std::string> arguments);

}   // namespace SichTexts
