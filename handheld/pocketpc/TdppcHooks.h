#pragma once
// What the Windows DLL's entry point hands to the provider at process attach. Kept free of
// the platform stand-in's headers, so that the entry point's file can include the Windows
// headers.

// Keeps the module handle (for the string resources) and, when tracePath is neither null nor
// empty, uses that file for the trace instead of "\tidora.log".
void TdppcAttach(void* module, const char* tracePath);
