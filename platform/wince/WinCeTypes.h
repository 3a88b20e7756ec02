#pragma once
// The basic types and result codes of the handheld platform, as the handheld provider and the
// Pocket Outlook stand-in use them. This is a stand-in written for this project: it holds only
// what the provider needs, with our own layout where the platform leaves one to us.
//
// Everything lives in the namespace wince, so that a file that also includes the desktop's
// Windows headers keeps both apart. The names that the Windows headers define as macros
// (S_OK, TRUE, ...) must therefore be included before any Windows header, or not at all.
#include <cstdint>

namespace wince {

using HRESULT = int32_t;
using BOOL = int32_t;
using CEOID = uint32_t;         // object id of a record in the handheld's object store
using DATE = double;            // OLE date: days since 1899-12-30, the fraction is the time
using VARIANT_BOOL = int16_t;   // automation boolean: -1 true, 0 false
using WCHAR = char16_t;         // the platform's wide characters are UTF-16 units
using BSTR = WCHAR*;            // automation string (BStr.h)

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
// "The file was not found" as a result code: what the provider answers for an object id
// that names no item.
constexpr HRESULT E_OBJECT_NOT_FOUND = static_cast<HRESULT>(0x80070002u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);

constexpr bool SUCCEEDED(HRESULT hr)
{
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr)
{
    return hr < 0;
}

// The eight fields of a system time record, in the platform's order.
struct SYSTEMTIME {
    uint16_t wYear;
    uint16_t wMonth;
    uint16_t wDayOfWeek;   // Sunday 0 .. Saturday 6
    uint16_t wDay;
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};

// A file time: 100-nanosecond intervals since 1601-01-01 UTC, as two 32-bit halves.
struct FILETIME {
    uint32_t dwLowDateTime;
    uint32_t dwHighDateTime;
};

static_assert(sizeof(SYSTEMTIME) == 16);
static_assert(sizeof(FILETIME) == 8);

}   // namespace wince
