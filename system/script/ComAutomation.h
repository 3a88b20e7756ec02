#pragma once
// COM automation for the script engine (Windows build only; the implementation lives in
// ComAutomation_win32.cpp and this header includes no Windows header).
//
// The provider initialises COM on the calling thread (apartment-threaded) for initcom and
// leaves it at the matching closecom; createinstance takes a program id ("Outlook.Application")
// or a class id in braces and makes the object with CoCreateInstance (in-process or local
// server) asking for IDispatch. invoke calls with DISPATCH_METHOD | DISPATCH_PROPERTYGET,
// propget with DISPATCH_PROPERTYGET, propset with DISPATCH_PROPERTYPUT (the value as the named
// argument DISPID_PROPERTYPUT). Texts go as BSTR converted from the ANSI code page and come
// back the same way; VT_DATE comes back as an OLE date, VT_BOOL as 0 or 1, other numbers as
// Long or Double. When the last closecom leaves COM, every object still held by a script is
// released first; a later call on such an object fails with a clear error.
#include "Automation.h"

#include <memory>

std::shared_ptr<AutomationProvider> CreateComAutomationProvider();

// Wraps an IDispatch (given as void*; it is AddRef'd) as an automation object of the
// provider (which must be one made by CreateComAutomationProvider). Null for a null pointer.
std::shared_ptr<AutomationObject> WrapDispatchObject(void* dispatch,
                                                     const std::shared_ptr<AutomationProvider>& provider);
