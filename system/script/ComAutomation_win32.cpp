/*
 * Carries script calls to COM objects through IDispatch and brings the answers back as
 * AutomationValue. A provider counts the COM initialisations of its thread and makes objects; an
 * object turns a member name into a DISPID, converts the arguments with ToVariant, invokes, and
 * converts the answer with FromVariant, which may wrap further objects for the same provider.
 * Objects hold the provider by shared pointer, while the provider knows them by plain pointers, so
 * that leaving COM can release their interfaces first. Initialize must come before CreateInstance
 * unless COM already runs on the thread.
 */
#include "ComAutomation.h"

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

// Asks for the length first, then converts into a buffer of that size. The size is passed
// explicitly, so no terminator is counted and embedded zeros survive; a failed conversion gives n
// = 0 and an empty string.
std::wstring Widen(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
    return out;
}

std::string Narrow(const wchar_t* text, size_t length)
{
    if (!text || length == 0)
        return std::string();
    int n = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), &out[0], n, nullptr, nullptr);
    return out;
}

std::string HResultText(HRESULT hr)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "HRESULT 0x%08lX", static_cast<unsigned long>(hr));
    return buf;
}

class ComObject;

class ComProvider : public AutomationProvider, public std::enable_shared_from_this<ComProvider> {
public:
    // Objects keep the provider alive through m_provider, so none is registered by now; what
    // remains is to balance the initialisations that scripts left open.
    ~ComProvider() override
    {
        while (!m_inits.empty())
            Uninitialize();
    }

    int Initialize(std::string& error) override
    {
        HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (hr == RPC_E_CHANGED_MODE) {
            // COM already runs on this thread in another mode: usable, but not ours to leave.
            m_inits.push_back(false);
            return 0;
        }
        if (FAILED(hr)) {
            error = "COM could not be initialised (" + HResultText(hr) + ")";
            return -1;
        }
        // S_FALSE, meaning COM was already initialised in this mode, also lands here and needs its
        // own CoUninitialize.
        m_inits.push_back(true);
        return 0;
    }

    void Uninitialize() override;

    int CreateInstance(const std::string& progId, std::shared_ptr<AutomationObject>& object,
                       std::string& error) override;

    void Register(ComObject* o) { m_objects.insert(o); }
    void Unregister(ComObject* o) { m_objects.erase(o); }

private:
    // One entry per successful Initialize, the newest last; true means that CoUninitialize is owed
    // for it.
    std::vector<bool> m_inits;
    std::set<ComObject*> m_objects;
};

// Holds one reference to an IDispatch until Release or destruction. A null m_dispatch marks an
// object whose COM was left; it stays registered and callable, but its calls fail.
class ComObject : public AutomationObject {
public:
    ComObject(IDispatch* dispatch, std::shared_ptr<ComProvider> provider)
        : m_dispatch(dispatch), m_provider(std::move(provider))
    {
        // The object takes its own reference, so a caller that owns one still has to release it.
        m_dispatch->AddRef();
        m_provider->Register(this);
    }
    // m_provider is still held during this body, so Unregister reaches a live provider even when
    // this object was its last holder.
    ~ComObject() override
    {
        Release();
        m_provider->Unregister(this);
    }

    void Release()
    {
        if (m_dispatch) {
            m_dispatch->Release();
            m_dispatch = nullptr;
        }
    }

    IDispatch* GetDispatch() const { return m_dispatch; }

    int Call(AutomationCall kind, const std::string& name, const std::vector<AutomationValue>& args,
             AutomationValue& result, std::string& error) override;

private:
    IDispatch* m_dispatch;
    std::shared_ptr<ComProvider> m_provider;
};

void ComProvider::Uninitialize()
{
    if (m_inits.empty())
        return;
    if (m_inits.size() == 1) {
        // COM is left: objects that scripts still hold must not outlive it.
        for (ComObject* o : m_objects)
            o->Release();
    }
    // The interfaces are released before CoUninitialize, even when the last entry is false and COM
    // itself stays up. With m_inits {true, false}, the first call pops false and leaves COM alone,
    // the second releases the objects and calls CoUninitialize.
    bool ours = m_inits.back();
    m_inits.pop_back();
    if (ours)
        CoUninitialize();
}

int ComProvider::CreateInstance(const std::string& progId, std::shared_ptr<AutomationObject>& object,
                                std::string& error)
{
    std::wstring wide = Widen(progId);
    CLSID clsid;
    // The text is tried as a program id first and, if that fails, as a class id. The error reports
    // the second result.
    HRESULT hr = CLSIDFromProgID(wide.c_str(), &clsid);
    if (FAILED(hr))
        hr = CLSIDFromString(wide.c_str(), &clsid);
    if (FAILED(hr)) {
        error = "unknown class (" + HResultText(hr) + ")";
        return -1;
    }
    IDispatch* dispatch = nullptr;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                          reinterpret_cast<void**>(&dispatch));
    if (FAILED(hr) || !dispatch) {
        error = "the object could not be created (" + HResultText(hr) + ")";
        return -1;
    }
    // The constructor adds a reference, so the one from CoCreateInstance is dropped below.
    // shared_from_this needs the provider to be owned by a shared_ptr, as
    // CreateComAutomationProvider makes it.
    object = std::make_shared<ComObject>(dispatch, shared_from_this());
    dispatch->Release();
    return 0;
}

// Fills out with a value the caller must free with VariantClear. On failure out is left empty, so
// clearing it does nothing.
bool ToVariant(const AutomationValue& v, VARIANT& out, std::string& error)
{
    VariantInit(&out);
    switch (v.kind) {
    case AutomationValue::Empty: return true;
    case AutomationValue::Long:
        out.vt = VT_I4;
        out.lVal = v.l;
        return true;
    case AutomationValue::Bool:
        out.vt = VT_BOOL;
        out.boolVal = v.l ? VARIANT_TRUE : VARIANT_FALSE;
        return true;
    case AutomationValue::Double:
        out.vt = VT_R8;
        out.dblVal = v.d;
        return true;
    case AutomationValue::Date:
        out.vt = VT_DATE;
        out.date = v.d;
        return true;
    case AutomationValue::Text: {
        std::wstring w = Widen(v.text);
        out.vt = VT_BSTR;
        out.bstrVal = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
        if (!out.bstrVal) {
            out.vt = VT_EMPTY;
            error = "out of memory";
            return false;
        }
        return true;
    }
    case AutomationValue::Object: {
        auto* com = dynamic_cast<ComObject*>(v.object.get());
        if (!com || !com->GetDispatch()) {
            error = "an argument is not a live automation object";
            return false;
        }
        out.vt = VT_DISPATCH;
        out.pdispVal = com->GetDispatch();
        // VariantClear releases this reference later; without it the object would lose its own.
        out.pdispVal->AddRef();
        return true;
    }
    }
    return true;
}

// Works on a private copy, so in stays as it was and the caller still clears it. Objects in the
// answer become ComObjects registered with provider, so they too are released when COM is left.
bool FromVariant(VARIANT& in, AutomationValue& out, const std::shared_ptr<ComProvider>& provider, std::string& error)
{
    VARIANT v;
    VariantInit(&v);
    if (FAILED(VariantCopyInd(&v, &in))) {
        error = "the answer could not be read";
        return false;
    }
    bool ok = true;
    switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_ERROR: out = AutomationValue(); break;
    case VT_I1: out = AutomationValue::MakeLong(v.cVal); break;
    case VT_UI1: out = AutomationValue::MakeLong(v.bVal); break;
    case VT_I2: out = AutomationValue::MakeLong(v.iVal); break;
    case VT_UI2: out = AutomationValue::MakeLong(v.uiVal); break;
    case VT_I4: out = AutomationValue::MakeLong(v.lVal); break;
    case VT_INT: out = AutomationValue::MakeLong(v.intVal); break;
    case VT_UI4:
    case VT_UINT:
        // Long is 32-bit signed: 2147483647 stays a Long, 2147483648 becomes a Double.
        if (v.ulVal <= 0x7FFFFFFFul)
            out = AutomationValue::MakeLong(static_cast<int32_t>(v.ulVal));
        else
            out = AutomationValue::MakeDouble(double(v.ulVal));
        break;
    case VT_I8:
        if (v.llVal >= INT32_MIN && v.llVal <= INT32_MAX)
            out = AutomationValue::MakeLong(static_cast<int32_t>(v.llVal));
        else
            out = AutomationValue::MakeDouble(double(v.llVal));
        break;
    case VT_UI8:
        if (v.ullVal <= 0x7FFFFFFFull)
            out = AutomationValue::MakeLong(static_cast<int32_t>(v.ullVal));
        else
            out = AutomationValue::MakeDouble(double(v.ullVal));
        break;
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DECIMAL:
        if (SUCCEEDED(VariantChangeType(&v, &v, 0, VT_R8)))
            out = AutomationValue::MakeDouble(v.dblVal);
        else
            ok = false;
        break;
    case VT_BOOL: out = AutomationValue::MakeBool(v.boolVal != VARIANT_FALSE); break;
    case VT_DATE: out = AutomationValue::MakeDate(v.date); break;
    case VT_BSTR: out = AutomationValue::MakeText(Narrow(v.bstrVal, v.bstrVal ? SysStringLen(v.bstrVal) : 0)); break;
    case VT_DISPATCH:
        if (v.pdispVal)
            out = AutomationValue::MakeObject(std::make_shared<ComObject>(v.pdispVal, provider));
        else
            out = AutomationValue::MakeObject(nullptr);
        break;
    case VT_UNKNOWN: {
        IDispatch* d = nullptr;
        // A bare IUnknown is of use only if it also offers IDispatch. QueryInterface adds a
        // reference and ComObject another, so the first is released.
        if (v.punkVal && SUCCEEDED(v.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d))) && d) {
            out = AutomationValue::MakeObject(std::make_shared<ComObject>(d, provider));
            d->Release();
        } else if (!v.punkVal) {
            out = AutomationValue::MakeObject(nullptr);
        } else {
            ok = false;
        }
        break;
    }
    default:
        if (SUCCEEDED(VariantChangeType(&v, &v, 0, VT_BSTR)))
            out = AutomationValue::MakeText(Narrow(v.bstrVal, v.bstrVal ? SysStringLen(v.bstrVal) : 0));
        else
            ok = false;
        break;
    }
    if (!ok)
        error = "the answer is of a kind scripts cannot hold (VARTYPE " + std::to_string(v.vt) + ")";
    VariantClear(&v);
    return ok;
}

int ComObject::Call(AutomationCall kind, const std::string& name, const std::vector<AutomationValue>& args,
                    AutomationValue& result, std::string& error)
{
    if (!m_dispatch) {
        error = "the object was released when COM was left (closecom)";
        return -1;
    }
    std::wstring wide = Widen(name);
    LPOLESTR names[1] = {const_cast<LPOLESTR>(wide.c_str())};
    DISPID member = DISPID_UNKNOWN;
    HRESULT hr = m_dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &member);
    if (FAILED(hr)) {
        error = "the object has no member of that name (" + HResultText(hr) + ")";
        return -1;
    }
    // DISPPARAMS takes the arguments in reverse order.
    std::vector<VARIANT> values(args.size());
    bool ok = true;
    // For arguments 1, 2, 3, i = 0 reads args[2], giving 3, 2, 1. A failure ends the loop; the
    // slots not reached are zeroed, which is VT_EMPTY, so the whole vector can be cleared.
    for (size_t i = 0; i < args.size() && ok; ++i)
        ok = ToVariant(args[args.size() - 1 - i], values[i], error);
    if (!ok) {
        for (auto& v : values)
            VariantClear(&v);
        return -1;
    }
    DISPPARAMS params{};
    params.cArgs = static_cast<UINT>(values.size());
    params.rgvarg = values.empty() ? nullptr : values.data();
    DISPID putId = DISPID_PROPERTYPUT;
    WORD flags = DISPATCH_PROPERTYGET;
    if (kind == AutomationCall::Method) {
        flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
    } else if (kind == AutomationCall::PropertyPut) {
        if (values.empty()) {
            error = "propset needs a value";
            return -1;
        }
        flags = DISPATCH_PROPERTYPUT;
        // The reversal has put the last argument, the new value, in slot 0, where the named
        // argument is expected; the ones before it stay positional, as indexes.
        params.cNamedArgs = 1;
        params.rgdispidNamedArgs = &putId;
    }
    VARIANT answer;
    VariantInit(&answer);
    EXCEPINFO exception{};
    UINT badArgument = 0;
    // A property put takes no result, so answer stays VT_EMPTY and result becomes Empty.
    hr = m_dispatch->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                            kind == AutomationCall::PropertyPut ? nullptr : &answer, &exception, &badArgument);
    // Cleared on success and failure alike, which frees the strings and drops the object
    // references made by ToVariant.
    for (auto& v : values)
        VariantClear(&v);
    if (FAILED(hr)) {
        if (hr == DISP_E_EXCEPTION && exception.bstrDescription)
            error = Narrow(exception.bstrDescription, SysStringLen(exception.bstrDescription));
        else
            error = "the call failed (" + HResultText(hr) + ")";
        // The caller of Invoke owns these strings; SysFreeString accepts null.
        SysFreeString(exception.bstrSource);
        SysFreeString(exception.bstrDescription);
        SysFreeString(exception.bstrHelpFile);
        VariantClear(&answer);
        return -1;
    }
    ok = FromVariant(answer, result, m_provider, error);
    VariantClear(&answer);
    return ok ? 0 : -1;
}

}   // namespace

std::shared_ptr<AutomationProvider> CreateComAutomationProvider()
{
    return std::make_shared<ComProvider>();
}

std::shared_ptr<AutomationProvider> CreateDefaultAutomationProvider()
{
    return CreateComAutomationProvider();
}

std::shared_ptr<AutomationObject> WrapDispatchObject(void* dispatch,
                                                     const std::shared_ptr<AutomationProvider>& provider)
{
    // The cast refuses a provider of another kind, giving null. The caller keeps its own reference
    // to dispatch.
    auto com = std::dynamic_pointer_cast<ComProvider>(provider);
    if (!dispatch || !com)
        return nullptr;
    return std::make_shared<ComObject>(static_cast<IDispatch*>(dispatch), com);
}
