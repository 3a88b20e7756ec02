#pragma once
// The records, flags and results of Simple MAPI come from the toolchain's <mapi.h>; this header
// adds what the system's programs (the worker's mail exchanger, the client's mailer) and the
// library MAPI32.DLL of this folder need besides: the initialisation record of MAPIInitialize
// and the types of the entry points as the programs look them up by name. Windows only.
#include <windows.h>

#include <mapi.h>

namespace simplemapi {

// The record that MAPIInitialize takes: version 0, and the flags (0x10000 for a caller that
// runs as a Windows service).
struct MapiInitInfo {
    ULONG ulVersion;
    ULONG ulFlags;
};
constexpr ULONG MapiNtServiceFlag = 0x10000;

using MapiLogonFn = LPMAPILOGON;
using MapiLogoffFn = LPMAPILOGOFF;
using MapiSendMailFn = LPMAPISENDMAIL;
using MapiResolveNameFn = LPMAPIRESOLVENAME;
using MapiAddressFn = LPMAPIADDRESS;
using MapiFindNextFn = LPMAPIFINDNEXT;
using MapiReadMailFn = LPMAPIREADMAIL;
using MapiDeleteMailFn = LPMAPIDELETEMAIL;
using MapiFreeBufferFn = ULONG(WINAPI*)(LPVOID);
using MapiInitializeFn = HRESULT(WINAPI*)(LPVOID);
using MapiUninitializeFn = void(WINAPI*)();

// An entry point looked up by name, as the type it has.
template <class Fn>
Fn EntryAs(FARPROC entry)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(entry));
}

}   // namespace simplemapi
