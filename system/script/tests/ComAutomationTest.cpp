// The COM path of the automation functions (Windows build): an in-process IDispatch object of
// the test's own, reached by wrapping it and by createinstance through a registered class.
#include "ComAutomation.h"
#include "ScriptTestHost.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include <string>
#include <vector>

namespace {

// {6B1F8E52-3C2A-4C8B-9A51-2E0D7F3B9C11}
const CLSID RecorderClsid = {0x6b1f8e52, 0x3c2a, 0x4c8b, {0x9a, 0x51, 0x2e, 0x0d, 0x7f, 0x3b, 0x9c, 0x11}};
const wchar_t* RecorderClsidText = L"{6B1F8E52-3C2A-4C8B-9A51-2E0D7F3B9C11}";

// Log of the Invoke calls on all Recorder objects, child objects included; a test clears it before
// the calls it wants to count from zero.
std::vector<std::string> g_calls;

// COM object that plays the automation server. It starts with one reference owned by its creator
// and deletes itself when the last one is released, so it must be made with new.
class Recorder : public IDispatch {
public:
    virtual ~Recorder() = default;
    LONG refs = 1;
    std::wstring name;

    // A successful answer carries a reference that the caller has to release; a refused interface
    // sets the out pointer to null, as COM demands.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The new count is kept in a local because refs no longer exists after the delete.
        LONG r = InterlockedDecrement(&refs);
        if (r == 0)
            delete this;
        return static_cast<ULONG>(r);
    }
    // Reporting no type information leaves callers GetIDsOfNames as the way to find a member.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Ids are the position in the table plus one, compared without regard to case: "name" and
    // "Name" both give 1, "Fail" gives 6. The case labels in Invoke depend on this order.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        static const wchar_t* members[] = {L"Name", L"Add", L"Child", L"Today", L"Flag", L"Fail"};
        for (UINT i = 0; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            for (int k = 0; k < 6; ++k)
                if (_wcsicmp(names[i], members[k]) == 0)
                    ids[i] = k + 1;
            // An unknown name ends here, so NoSuchMember in the test never gets as far as Invoke.
            if (ids[i] == DISPID_UNKNOWN)
                return DISP_E_UNKNOWNNAME;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* exception, UINT*) override
    {
        // Entries read id/flags/argument count and are written before any check, so refused calls
        // are logged too. Setting Name with one value gives "1/4/1".
        g_calls.push_back(std::to_string(id) + "/" + std::to_string(flags) + "/" + std::to_string(params->cArgs));
        switch (id) {
        case 1:   // Name
            if (flags & DISPATCH_PROPERTYPUT) {
                // A property put must pass its value as the one named argument DISPID_PROPERTYPUT.
                // Checking this here makes the test fail if the caller builds the parameters
                // differently.
                if (params->cArgs != 1 || params->cNamedArgs != 1 ||
                    params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT || params->rgvarg[0].vt != VT_BSTR)
                    return DISP_E_TYPEMISMATCH;
                name = params->rgvarg[0].bstrVal;
                return S_OK;
            }
            result->vt = VT_BSTR;
            // The string is allocated for the receiver, who frees it with the VARIANT.
            result->bstrVal = SysAllocString(name.c_str());
            return S_OK;
        case 2: {   // Add(a, b): arguments arrive in reverse order
            if (params->cArgs != 2)
                return DISP_E_BADPARAMCOUNT;
            VARIANT a, b;
            VariantInit(&a);
            VariantInit(&b);
            // With Add(2, "3") the first argument sits in rgvarg[1] and the text "3" in rgvarg[0];
            // the conversion turns both into integers.
            if (FAILED(VariantChangeType(&a, &params->rgvarg[1], 0, VT_I4)) ||
                FAILED(VariantChangeType(&b, &params->rgvarg[0], 0, VT_I4)))
                return DISP_E_TYPEMISMATCH;
            result->vt = VT_I4;
            // Weighting the first argument by ten exposes swapped arguments: 2 and 3 give 23,
            // reversed they would give 32.
            result->lVal = a.lVal * 10 + b.lVal;
            return S_OK;
        }
        case 3:
            result->vt = VT_DISPATCH;
            // The new object's initial reference passes to the receiver, so no AddRef is needed.
            result->pdispVal = new Recorder;
            return S_OK;
        case 4:
            result->vt = VT_DATE;
            // Day 45415 is 3 May 2024, and 0.375 of a day is 9 hours.
            result->date = 45415.375;
            return S_OK;
        case 5:
            result->vt = VT_BOOL;
            // VARIANT_TRUE is -1, while the test expects the script to see 1.
            result->boolVal = VARIANT_TRUE;
            return S_OK;
        default:
            // Callers may pass no EXCEPINFO. When there is one, it is zeroed first so that only
            // the description is set, and the caller frees that string.
            if (exception) {
                ZeroMemory(exception, sizeof *exception);
                exception->bstrDescription = SysAllocString(L"broken on purpose");
            }
            return DISP_E_EXCEPTION;
        }
    }
};

// Class factory for a static object: its lifetime does not hang on references, so AddRef and
// Release return fixed numbers and nothing deletes it.
class RecorderFactory : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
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
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* r = new Recorder;
        HRESULT hr = r->QueryInterface(riid, out);
        // QueryInterface has raised the count to 2 on success, and this leaves the caller's 1. On
        // failure the count falls from 1 to 0 and the object is deleted.
        r->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

// Drives every member of the Recorder through script functions and follows its reference count
// from wrapping to closecom.
TEST(ComAutomation, WrappedObjectThroughScript)
{
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    auto* recorder = new Recorder;
    {
        // The inner block destroys the host and the provider before CoUninitialize, while COM is
        // still up.
        ScriptHost host(ScriptRights::Full);
        auto provider = CreateComAutomationProvider();
        host.context.SetAutomation(provider);
        ASSERT_EQ(host.Run("call initcom"), 1);
        host.context.SetVariable("obj", new AusdruckObject(WrapDispatchObject(recorder, provider)));
        // One reference belongs to the test, the other to the wrapper.
        EXPECT_EQ(recorder->refs, 2);
        // Makes the first call of the script below entry 0 of the log.
        g_calls.clear();
        ASSERT_EQ(host.Run("call propset,obj,\"name\",\"M\xfc"
                           "ller\"\n"
                           "n:=propget(obj,\"Name\")\n"
                           "s:=invoke(obj,\"Add\",2,\"3\")\n"
                           "c:=invoke(obj,\"Child\")\n"
                           "call propset,c,\"Name\",n+\"2\"\n"
                           "n2:=propget(c,\"Name\")\n"
                           "d:=propget(obj,\"Today\")\n"
                           "f:=propget(obj,\"Flag\")\n"
                           "try\nx:=invoke(obj,\"Fail\")\ncatch\ne:=errortext()\nendtry\n"
                           "try\nx:=invoke(obj,\"NoSuchMember\")\ncatch\ne2:=errortext()\nendtry\n"),
                  1);
        // Both failing calls sit inside try, so nothing may reach the error output.
        EXPECT_TRUE(host.io.errors.empty()) << host.io.errors[0];
        EXPECT_EQ(host.Text("n"), "M\xfc"
                                  "ller");
        // The script's single byte 0xfc has to arrive in the object as the wide character U+00FC,
        // and line n above checks the way back.
        EXPECT_EQ(recorder->name, L"M\u00fcller");
        EXPECT_EQ(host.Long("s"), 23);
        EXPECT_EQ(host.Text("n2"), "M\xfc"
                                   "ller2");
        EXPECT_EQ(host.Text("d"), "03.05.2024 09:00:00");
        EXPECT_EQ(host.Long("f"), 1);
        EXPECT_NE(host.Text("e").find("broken on purpose"), std::string::npos) << host.Text("e");
        EXPECT_NE(host.Text("e2").find("no member"), std::string::npos) << host.Text("e2");
        ASSERT_GE(g_calls.size(), 2u);
        EXPECT_EQ(g_calls[0], "1/4/1") << "DISPATCH_PROPERTYPUT with one argument";
        EXPECT_EQ(g_calls[1], "1/2/0") << "DISPATCH_PROPERTYGET";
        EXPECT_EQ(g_calls[2], "2/3/2") << "DISPATCH_METHOD | DISPATCH_PROPERTYGET";

        // Leaving COM releases what the script still holds; the object then says so.
        ASSERT_EQ(host.Run("call closecom\ntry\nn:=propget(obj,\"Name\")\ncatch\ne3:=errortext()\nendtry"), 1);
        EXPECT_EQ(recorder->refs, 1);
        EXPECT_NE(host.Text("e3").find("closecom"), std::string::npos) << host.Text("e3");
    }
    // Destroying the host must not release the object a second time after closecom; the remaining
    // reference is the test's, and dropping it deletes the Recorder.
    EXPECT_EQ(recorder->refs, 1);
    recorder->Release();
    CoUninitialize();
}

// Creates the object by program id and by class id text, both served by a factory registered only
// for this process.
TEST(ComAutomation, CreateInstanceOfARegisteredClass)
{
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    static RecorderFactory factory;
    DWORD cookie = 0;
    // REGCLS_MULTIPLEUSE lets the one registration serve both createinstance calls; the cookie is
    // needed to revoke it.
    ASSERT_EQ(CoRegisterClassObject(RecorderClsid, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
    // The program id lives in the user's classes, as a registration would put it; where the
    // system does not read those (Wine), in the classes root.
    auto registerProgId = [](HKEY root, const wchar_t* path) {
        HKEY key;
        if (RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
            return;
        // A null value name writes the key's default value, where COM looks for the class id. The
        // size counts bytes and includes the terminator.
        RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(RecorderClsidText),
                       static_cast<DWORD>((wcslen(RecorderClsidText) + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    };
    registerProgId(HKEY_CURRENT_USER, L"Software\\Classes\\Tidora.ScriptTestRecorder\\CLSID");
    CLSID check;
    bool inRoot = false;
    // The lookup itself decides whether the first registration was enough; inRoot remembers the
    // second one for the cleanup.
    if (FAILED(CLSIDFromProgID(L"Tidora.ScriptTestRecorder", &check))) {
        registerProgId(HKEY_CLASSES_ROOT, L"Tidora.ScriptTestRecorder\\CLSID");
        inRoot = true;
    }
    ASSERT_EQ(CLSIDFromProgID(L"Tidora.ScriptTestRecorder", &check), S_OK);
    {
        ScriptHost host(ScriptRights::Full);   // the context's default provider is COM
        // The script sets o and p to 0 before closecom, so it holds no object when COM is left.
        ASSERT_EQ(host.Run("call initcom\n"
                           "o:=createinstance(\"Tidora.ScriptTestRecorder\")\n"
                           "call propset,o,\"Name\",\"via progid\"\n"
                           "n:=propget(o,\"Name\")\n"
                           "p:=createinstance(\"{6B1F8E52-3C2A-4C8B-9A51-2E0D7F3B9C11}\")\n"
                           "m:=invoke(p,\"Add\",4,2)\n"
                           "try\nq:=createinstance(\"Tidora.NoSuchClass\")\ncatch\ne:=errortext()\nendtry\n"
                           "o:=0\np:=0\ncall closecom"),
                  1);
        EXPECT_TRUE(host.io.errors.empty()) << host.io.errors[0];
        EXPECT_EQ(host.Text("n"), "via progid");
        // Add(4, 2) gives 4 * 10 + 2.
        EXPECT_EQ(host.Long("m"), 42);
        EXPECT_NE(host.Text("e").find("unknown class"), std::string::npos) << host.Text("e");

        // A restricted context refuses before COM is touched.
        ScriptHost outside(ScriptRights::Restricted);
        outside.Run("o:=createinstance(\"Tidora.ScriptTestRecorder\")");
        EXPECT_EQ(outside.context.GetLastError().code, SE_NOT_ALLOWED);
    }
    CoRevokeClassObject(cookie);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Classes\\Tidora.ScriptTestRecorder");
    if (inRoot)
        RegDeleteTreeW(HKEY_CLASSES_ROOT, L"Tidora.ScriptTestRecorder");
    CoUninitialize();
}

}   // namespace
