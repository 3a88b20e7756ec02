#pragma once
// The texts of the maintenance library by id (MendStrings.def). The DLL loads them from its
// string table through the module handle its entry point kept; linked into a program (the
// native build, the tests) they come from the same list compiled in.
#include <string>

namespace MendStrings {
// The module whose string table holds the texts (the DLL's handle; null: the compiled list).
void SetModule(void* module);
std::string Text(int id);
// The text as a printf format with the arguments (a text of ours, so the format is known).
std::string Format(int id, ...);
}   // namespace MendStrings
