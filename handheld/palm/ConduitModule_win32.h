#pragma once
// The conduit library's module: its instance handle (string table, dialog) and the "qu.ini"
// it uses, which lies in the library's own folder (installed beside the other programs).
#include <windows.h>

#include <string>

namespace ConduitModule {
HINSTANCE Instance();
void SetInstance(HINSTANCE instance);
std::string IniPath();
}   // namespace ConduitModule

// Dialog 101 for the parameter block (ConduitEntry.h); the dialog's result (1 OK, 0 Cancel).
struct ConduitConfig;
INT_PTR RunConduitDialog(ConduitConfig& config);
