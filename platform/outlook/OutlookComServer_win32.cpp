// The COM in-process server of our Outlook stand-in: the class "Outlook.Application" as a
// late-bound IDispatch over the stand-in's object model (OutlookAutomation.h). Every object
// the model hands out becomes an IDispatch of its own. Member names get their DISPIDs from one
// table of the server (names compared without regard to case); a failing call answers
// DISP_E_EXCEPTION with the model's error text as the description. DllRegisterServer (run by
// regsvr32 in the test prefix) writes the class under HKEY_CLASSES_ROOT, or under
// HKEY_CURRENT_USER\Software\Classes when the machine's classes cannot be written.
#include <windows.h>
#include <oleauto.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "OutlookAutomation.h"

namespace {

// {6F1C2B7A-3D4E-4F50-9A61-7B8C9D0E1F23}
const CLSID kClsid = {0x6f1c2b7a, 0x3d4e, 0x4f50, {0x9a, 0x61, 0x7b, 0x8c, 0x9d, 0x0e, 0x1f, 0x23}};
// Must spell the same GUID as kClsid: registration writes this text under CLSID, while
// DllGetClassObject compares the binary form, so a change to one alone leaves a class that COM
// finds but cannot load.
const wchar_t kClsidText[] = L"{6F1C2B7A-3D4E-4F50-9A61-7B8C9D0E1F23}";
const wchar_t kProgId[] = L"Outlook.Application";

// Set by DllMain and needed by DllRegisterServer. With a null handle GetModuleFileNameW would
// return the path of the host program, such as regsvr32, instead of this DLL's.
HMODULE g_module = nullptr;

// Converts from the ANSI code page in two passes, the first only measuring. The length is passed
// explicitly, so embedded zero characters survive and no terminator is counted; an empty string
// measures 0 and comes back empty.
std::wstring Widen(const std::string& s)
{
    int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

// The reverse of Widen, taking the length from the caller because a BSTR may contain zero
// characters. Characters that the ANSI code page lacks are replaced by the system's default
// character, so such text does not come back unchanged.
std::string Narrow(const wchar_t* w, size_t n)
{
    int k = WideCharToMultiByte(CP_ACP, 0, w, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(k), '\0');
    WideCharToMultiByte(CP_ACP, 0, w, static_cast<int>(n), s.data(), k, nullptr, nullptr);
    return s;
}

// One DISPID per member name, for every object of the server.
class NameTable {
public:
    // Looks the name up by its lower-case key but keeps the first spelling seen for the calls into
    // the model. If "subject" is asked for first, a later "Subject" gets the same id, and Invoke
    // passes "subject" on. Entries are never removed, so an id stays valid as long as the table
    // does.
    DISPID Id(const std::string& name)
    {
        std::string key = name;
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_ids.find(key);
        if (it != m_ids.end())
            return it->second;
        m_names.push_back(name);
        // The id is the size after the insertion, so the first name gets 1 and sits at index 0.
        // Starting at 1 keeps clear of DISPID_VALUE, which is 0, and of the negative ids that COM
        // reserves.
        DISPID id = static_cast<DISPID>(m_names.size());
        m_ids[key] = id;
        return id;
    }
    bool Name(DISPID id, std::string& name)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Refuses 0, the negative reserved ids and numbers never handed out; Invoke turns this
        // into DISP_E_MEMBERNOTFOUND.
        if (id < 1 || static_cast<size_t>(id) > m_names.size())
            return false;
        name = m_names[static_cast<size_t>(id) - 1];
        return true;
    }

private:
    std::mutex m_lock;
    std::map<std::string, DISPID> m_ids;
    std::vector<std::string> m_names;
};

NameTable& Names()
{
    static NameTable table;
    return table;
}

// Wraps one model object with a COM reference count of its own. The shared_ptr keeps the model
// object alive while the wrapper lives, and two wrappers may share one model object, so comparing
// interface pointers does not tell whether two results are the same item.
class StandInDispatch : public IDispatch {
public:
    explicit StandInDispatch(std::shared_ptr<AutomationObject> object) : m_object(std::move(object)) {}
    virtual ~StandInDispatch() = default;

    AutomationObject* Object() const { return m_object.get(); }
    std::shared_ptr<AutomationObject> Shared() const { return m_object; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) {
            *out = static_cast<IDispatch*>(this);
            // The caller receives a reference of its own and must release it, as COM requires of
            // every successful QueryInterface.
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG n = InterlockedDecrement(&m_refs);
        if (n == 0)
            delete this;
        return static_cast<ULONG>(n);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        // Zero announces that there is no type information, so callers have to bind late through
        // GetIDsOfNames and Invoke.
        if (count)
            *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override
    {
        if (info)
            *info = nullptr;
        return E_NOTIMPL;
    }
    // Gives every non-null name an id without asking the object whether it has such a member. A
    // misspelt member is therefore not noticed here but only when Invoke passes the name to the
    // model.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        if (!names || !ids)
            return E_POINTER;
        for (UINT i = 0; i < count; ++i)
            ids[i] = names[i] ? Names().Id(Narrow(names[i], wcslen(names[i]))) : DISPID_UNKNOWN;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* exception, UINT* badArgument) override;

private:
    // A new wrapper already counts its creator's reference, so whoever creates one either hands
    // that reference on or releases it.
    LONG m_refs = 1;
    std::shared_ptr<AutomationObject> m_object;
};

// Translates an argument for the model and returns false for a type the model has no value for. It
// works on a copy made by VariantCopyInd, which also follows VT_BYREF, so variables that a script
// passes by reference arrive as plain values.
bool FromVariant(const VARIANT& in, AutomationValue& out)
{
    VARIANT v;
    VariantInit(&v);
    if (FAILED(VariantCopyInd(&v, const_cast<VARIANT*>(&in))))
        return false;
    bool ok = true;
    switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL:
    // An optional argument left out by the caller arrives as VT_ERROR, so it reaches the model as
    // an empty value, just like an explicit Empty or Null.
    case VT_ERROR: out = AutomationValue(); break;
    case VT_I2: out = AutomationValue::MakeLong(v.iVal); break;
    case VT_I4: out = AutomationValue::MakeLong(v.lVal); break;
    case VT_INT: out = AutomationValue::MakeLong(v.intVal); break;
    case VT_UI1: out = AutomationValue::MakeLong(v.bVal); break;
    case VT_BOOL: out = AutomationValue::MakeBool(v.boolVal != VARIANT_FALSE); break;
    case VT_R4:
    case VT_R8:
        // Widens VT_R4 to a double first, because only then does dblVal hold the number; for VT_R8
        // nothing changes.
        VariantChangeType(&v, &v, 0, VT_R8);
        out = AutomationValue::MakeDouble(v.dblVal);
        break;
    case VT_DATE: out = AutomationValue::MakeDate(v.date); break;
    // A null BSTR is a valid empty string in COM, hence the length 0 instead of a call on the
    // pointer's contents.
    case VT_BSTR: out = AutomationValue::MakeText(Narrow(v.bstrVal, v.bstrVal ? SysStringLen(v.bstrVal) : 0)); break;
    case VT_DISPATCH: {
        auto* d = dynamic_cast<StandInDispatch*>(v.pdispVal);
        if (v.pdispVal && !d)
            ok = false;
        else
            out = AutomationValue::MakeObject(d ? d->Shared() : nullptr);
        break;
    }
    // Only records the failure, so that the copy is still cleared below before returning.
    default: ok = false; break;
    }
    VariantClear(&v);
    return ok;
}

// Fills a result for the caller, who then owns the BSTR or the interface reference in it. The
// output is initialised and not cleared, so whatever it held before is not released here.
void ToVariant(const AutomationValue& v, VARIANT& out)
{
    VariantInit(&out);
    switch (v.kind) {
    case AutomationValue::Empty: break;
    case AutomationValue::Long:
        out.vt = VT_I4;
        out.lVal = v.l;
        break;
    case AutomationValue::Bool:
        out.vt = VT_BOOL;
        // COM's true is -1 and not 1, so the model's flag is mapped and not copied.
        out.boolVal = v.l ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case AutomationValue::Double:
        out.vt = VT_R8;
        out.dblVal = v.d;
        break;
    case AutomationValue::Date:
        out.vt = VT_DATE;
        out.date = v.d;
        break;
    case AutomationValue::Text: {
        std::wstring w = Widen(v.text);
        out.vt = VT_BSTR;
        out.bstrVal = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
        break;
    }
    case AutomationValue::Object:
        out.vt = VT_DISPATCH;
        // The new wrapper's first reference passes to the caller without an AddRef. A null object
        // becomes a VT_DISPATCH with a null pointer, which scripts see as Nothing.
        out.pdispVal = v.object ? new StandInDispatch(v.object) : nullptr;
        break;
    }
}

// Turns the id back into a name, the flags into a call kind and the variants into model values,
// then makes one call on the model object. The argument checks come before that call, so a call
// refused for its arguments has no effect on the model.
HRESULT StandInDispatch::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                EXCEPINFO* exception, UINT* badArgument)
{
    std::string name;
    if (!Names().Name(id, name))
        return DISP_E_MEMBERNOTFOUND;
    // A put wins over the other flags. Script engines may set the method and property-get flags
    // together when they cannot tell which is meant; that combination goes through as a method
    // call.
    AutomationCall kind = AutomationCall::PropertyGet;
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF))
        kind = AutomationCall::PropertyPut;
    else if (flags & DISPATCH_METHOD)
        kind = AutomationCall::Method;
    std::vector<AutomationValue> args;
    UINT named = params ? params->cNamedArgs : 0, total = params ? params->cArgs : 0;
    if (named > total)
        return E_INVALIDARG;
    // Positional arguments come in reverse order after the named ones; the value of a put is
    // the named argument DISPID_PROPERTYPUT.
    for (UINT i = total; i > named; --i) {
        // For Add("Tag", 1) rgvarg[0] holds 1 and rgvarg[1] holds "Tag": the loop starts at i = 2,
        // reads index 1 first and so restores the written order.
        AutomationValue a;
        if (!FromVariant(params->rgvarg[i - 1], a)) {
            // COM expects the index within rgvarg, that is in the reversed order, and not the
            // position in the script's call.
            if (badArgument)
                *badArgument = i - 1;
            return DISP_E_TYPEMISMATCH;
        }
        args.push_back(std::move(a));
    }
    if (kind == AutomationCall::PropertyPut) {
        // A null params leaves named at 0 and returns here before params is read.
        if (named != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return DISP_E_PARAMNOTOPTIONAL;
        AutomationValue a;
        if (!FromVariant(params->rgvarg[0], a))
            return DISP_E_TYPEMISMATCH;
        // The new value always goes last, behind any index arguments, which is where the model
        // finds it.
        args.push_back(std::move(a));
    } else if (named != 0) {
        return DISP_E_NONAMEDARGS;
    }
    AutomationValue answer;
    std::string error;
    if (m_object->Call(kind, name, args, answer, error) != 0) {
        if (exception) {
            *exception = EXCEPINFO{};
            // The structure was zeroed first, so the caller finds no deferred fill-in function or
            // help file. The two strings below become the caller's to free.
            exception->scode = E_FAIL;
            exception->bstrSource = SysAllocString(kProgId);
            std::wstring w = Widen(error);
            exception->bstrDescription = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
        }
        return DISP_E_EXCEPTION;
    }
    if (result)
        ToVariant(answer, *result);
    return S_OK;
}

// The class factory exists once as a static object, so its reference counts are constants and
// nothing ever deletes it.
class Factory : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
            *out = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        // The wrapper starts with one reference and a successful QueryInterface makes it two; the
        // Release leaves the caller's one. If the interface is not supported, the same Release
        // brings the count to 0 and deletes the wrapper.
        auto* d = new StandInDispatch(outlook::CreateApplicationObject());
        HRESULT hr = d->QueryInterface(riid, out);
        d->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

Factory g_factory;

HKEY g_root = HKEY_CLASSES_ROOT;

// Creates the key below g_root if it is absent and writes one string value; a null name means the
// key's default value. Returns the registry's error code.
LONG SetKey(const std::wstring& path, const wchar_t* name, const std::wstring& value)
{
    HKEY key = nullptr;
    LONG rc = RegCreateKeyExW(g_root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS)
        return rc;
    // REG_SZ data is measured in bytes including the terminator: "Apartment" has 9 characters and
    // is written as 20 bytes.
    rc = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return rc;
}

}   // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        g_module = instance;
    return TRUE;
}

HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* out)
{
    if (!IsEqualCLSID(clsid, kClsid))
        return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(riid, out);
}

HRESULT WINAPI DllCanUnloadNow()
{
    // Refusing to unload keeps the code and the name table in place for the life of the process,
    // so no count of living objects is needed.
    return S_FALSE;
}

HRESULT WINAPI DllRegisterServer()
{
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(g_module, path, MAX_PATH);
    // A result equal to the buffer size means that the path was cut off, and a cut path must not
    // be registered.
    if (n == 0 || n >= MAX_PATH)
        return E_UNEXPECTED;
    // The classes of the machine; without the right to write them, the user's own.
    std::wstring classes;
    g_root = HKEY_CLASSES_ROOT;
    // This first write doubles as the test of access: when it fails, the root and the prefix
    // change together, so that all keys below land in the same place.
    if (SetKey(kProgId, nullptr, L"Outlook stand-in") != ERROR_SUCCESS) {
        g_root = HKEY_CURRENT_USER;
        classes = L"Software\\Classes\\";
    }
    const std::wstring clsidKey = classes + L"CLSID\\" + kClsidText;
    if (SetKey(classes + kProgId, nullptr, L"Outlook stand-in") != ERROR_SUCCESS ||
        SetKey(classes + kProgId + L"\\CLSID", nullptr, kClsidText) != ERROR_SUCCESS ||
        SetKey(clsidKey, nullptr, L"Outlook stand-in") != ERROR_SUCCESS ||
        SetKey(clsidKey + L"\\ProgID", nullptr, kProgId) != ERROR_SUCCESS ||
        SetKey(clsidKey + L"\\InprocServer32", nullptr, path) != ERROR_SUCCESS ||
        SetKey(clsidKey + L"\\InprocServer32", L"ThreadingModel", L"Apartment") != ERROR_SUCCESS)
        return E_UNEXPECTED;
    return S_OK;
}

HRESULT WINAPI DllUnregisterServer()
{
    // Clears both places, since nothing records which one registration chose. Results are ignored
    // because keys are normally absent from one of them.
    const std::wstring classes = L"Software\\Classes\\";
    RegDeleteTreeW(HKEY_CURRENT_USER, (classes + L"CLSID\\" + kClsidText).c_str());
    RegDeleteTreeW(HKEY_CURRENT_USER, (classes + kProgId).c_str());
    RegDeleteTreeW(HKEY_CLASSES_ROOT, (std::wstring(L"CLSID\\") + kClsidText).c_str());
    RegDeleteTreeW(HKEY_CLASSES_ROOT, kProgId);
    return S_OK;
}

}   // extern "C"
