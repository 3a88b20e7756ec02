#pragma once
// The records and entry points of Simple MAPI as the system's programs call them (the worker's
// mail exchanger, the client's mailer) and as the stand-in library MAPI32.DLL of this folder
// answers them. Windows only.
#include <windows.h>

namespace simplemapi {

using LHANDLE = ULONG_PTR;

struct MapiRecipDesc {
    ULONG ulReserved;
    ULONG ulRecipClass;      // 0 originator, 1 to, 2 cc, 3 bcc
    LPSTR lpszName;
    LPSTR lpszAddress;
    ULONG ulEIDSize;
    LPVOID lpEntryID;
};

struct MapiFileDesc {
    ULONG ulReserved;
    ULONG flFlags;
    ULONG nPosition;         // (ULONG)-1: not in the text
    LPSTR lpszPathName;
    LPSTR lpszFileName;
    LPVOID lpFileType;
};

struct MapiMessage {
    ULONG ulReserved;
    LPSTR lpszSubject;
    LPSTR lpszNoteText;
    LPSTR lpszMessageType;
    LPSTR lpszDateReceived;
    LPSTR lpszConversationID;
    ULONG flFlags;
    MapiRecipDesc* lpOriginator;
    ULONG nRecipCount;
    MapiRecipDesc* lpRecips;
    ULONG nFileCount;
    MapiFileDesc* lpFiles;
};

struct MapiInitInfo {
    ULONG ulVersion;
    ULONG ulFlags;
};

constexpr ULONG SUCCESS_SUCCESS = 0;
constexpr ULONG MAPI_E_FAILURE = 2;
constexpr ULONG MAPI_E_LOGIN_FAILURE = 3;
constexpr ULONG MAPI_E_INSUFFICIENT_MEMORY = 5;
constexpr ULONG MAPI_E_ATTACHMENT_OPEN_FAILURE = 11;
constexpr ULONG MAPI_E_UNKNOWN_RECIPIENT = 14;
constexpr ULONG MAPI_E_NO_MESSAGES = 16;
constexpr ULONG MAPI_E_INVALID_MESSAGE = 17;
constexpr ULONG MAPI_E_INVALID_SESSION = 19;
constexpr ULONG MAPI_E_NOT_SUPPORTED = 26;

using MapiLogonFn = ULONG(WINAPI*)(ULONG_PTR, LPSTR, LPSTR, ULONG, ULONG, LHANDLE*);
using MapiLogoffFn = ULONG(WINAPI*)(LHANDLE, ULONG_PTR, ULONG, ULONG);
using MapiSendMailFn = ULONG(WINAPI*)(LHANDLE, ULONG_PTR, MapiMessage*, ULONG, ULONG);
using MapiResolveNameFn = ULONG(WINAPI*)(LHANDLE, ULONG_PTR, LPSTR, ULONG, ULONG, MapiRecipDesc**);
using MapiFindNextFn = ULONG(WINAPI*)(LHANDLE, ULONG_PTR, LPSTR, LPSTR, ULONG, ULONG, LPSTR);
using MapiReadMailFn = ULONG(WINAPI*)(LHANDLE, ULONG_PTR, LPSTR, ULONG, ULONG, MapiMessage**);
using MapiDeleteMailFn = ULONG(WINAPI*)(LHANDLE, ULONG_PTR, LPSTR, ULONG, ULONG);
using MapiFreeBufferFn = ULONG(WINAPI*)(LPVOID);
using MapiInitializeFn = HRESULT(WINAPI*)(LPVOID);
using MapiUninitializeFn = void(WINAPI*)();

} // namespace simplemapi
