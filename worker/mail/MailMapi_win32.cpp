// The platform seams of the mail exchanger on Windows: Simple MAPI from "MAPI32.DLL" loaded by
// name, and the run-as-user bracket over LogonUserA, ImpersonateLoggedOnUser and the profile
// functions of "USERENV.DLL" (see MailMapi.h).
#include "MailMapi.h"

#include "SimpleMapiTypes.h"

#include <ole2.h>

#include <cstring>

using namespace simplemapi;

namespace {

// Turns plain strings and records into Simple MAPI calls made through looked-up function pointers,
// and brackets work with a Windows user's identity and profile. Load fills the pointer table from
// these names, and the wrappers test their slot before calling through it. Records the library
// allocates are copied into the caller's values and freed before the wrapper returns. The user
// bracket holds one token from Logon on: Begin takes on that identity and loads the profile, End
// gives both back, and outside service mode all three do nothing.
const char* const EntryNames[15] = {"MAPIAddress",    "MAPIDeleteMail",  "MAPIDetails",     "MAPIFindNext",
                                    "MAPIFreeBuffer", "MAPILogoff",      "MAPILogon",       "MAPILogonEx",
                                    "MAPIReadMail",   "MAPIResolveName", "MAPISaveMail",    "MAPISendDocuments",
                                    "MAPISendMail",   "MAPIInitialize",  "MAPIUninitialize"};

// Indexes into EntryNames and m_entries, so the order must match the names exactly: FindNext is 3
// and EntryNames[3] is "MAPIFindNext". An entry added to one list only would make later slots call
// the wrong function.
enum Entry {
    Address,
    DeleteMail,
    Details,
    FindNext,
    FreeBuffer,
    Logoff,
    Logon,
    LogonEx,
    ReadMail,
    ResolveName,
    SaveMail,
    SendDocuments,
    SendMail,
    Initialize,
    Uninitialize
};

// Optional strings in MAPI records may be null, and building a std::string from null is undefined,
// so null becomes an empty text.
std::string Text(const char* s)
{
    return s ? s : "";
}

class MapiLibrary : public MailMapi {
public:
    ~MapiLibrary() override
    {
        // Only unloads the library. Logoff and Uninitialize call into it, so the owner has to make
        // those calls before destroying the object.
        if (m_library)
            FreeLibrary(m_library);
    }

    bool Load(unsigned long& error) override
    {
        m_library = LoadLibraryA("MAPI32.DLL");
        if (!m_library) {
            error = GetLastError();
            return false;
        }
        // A name that is not found leaves its slot null and does not fail Load; the gap shows
        // later through Has or as MAPI_E_NOT_SUPPORTED from the wrapper.
        for (int i = 0; i < 15; ++i)
            m_entries[i] = reinterpret_cast<FARPROC>(GetProcAddress(m_library, EntryNames[i]));
        return true;
    }

    bool Has(const char* entry) const override
    {
        for (int i = 0; i < 15; ++i)
            if (std::strcmp(EntryNames[i], entry) == 0)
                return m_entries[i] != nullptr;
        return false;
    }

    long Initialize(unsigned long flags) override
    {
        // The Entry:: qualifier is needed here and in the other wrappers: inside the class the
        // plain name means the method, not the enumerator.
        if (!m_entries[Entry::Initialize])
            return long(MAPI_E_NOT_SUPPORTED);
        // In service mode OLE is opened on this thread before MAPI. An OLE failure is returned as
        // the result and MAPI is not started.
        if (flags & ServiceFlag) {
            const HRESULT ole = OleInitialize(nullptr);
            if (FAILED(ole))
                return long(ole);
            // Also set when OleInitialize answers S_FALSE (already open on this thread), because
            // that success needs its own OleUninitialize too.
            m_ole = true;
        }
        MapiInitInfo info = {0, flags};
        return long(EntryAs<MapiInitializeFn>(m_entries[Entry::Initialize])(&info));
    }

    void Uninitialize() override
    {
        // Closes in the reverse order of Initialize: MAPI first, then the OLE it was started on.
        if (m_entries[Entry::Uninitialize])
            EntryAs<MapiUninitializeFn>(m_entries[Entry::Uninitialize])();
        if (m_ole)
            OleUninitialize();
        // Cleared so that a repeated call does not close OLE a second time.
        m_ole = false;
    }

    long Logon(unsigned long uiParam, unsigned long flags, unsigned long long& session) override
    {
        if (!m_entries[Entry::Logon])
            return long(MAPI_E_NOT_SUPPORTED);
        LHANDLE handle = 0;
        const ULONG rc = EntryAs<MapiLogonFn>(m_entries[Entry::Logon])(uiParam, nullptr, nullptr, flags, 0, &handle);
        // Set on failure too; the handle starts at 0, so the session is 0 unless the library wrote
        // one.
        session = handle;
        return long(rc);
    }

    long Logoff(unsigned long long session, unsigned long uiParam) override
    {
        if (!m_entries[Entry::Logoff])
            return long(MAPI_E_NOT_SUPPORTED);
        return long(EntryAs<MapiLogoffFn>(m_entries[Entry::Logoff])(LHANDLE(session), uiParam, 0, 0));
    }

    long FindNext(unsigned long long session, unsigned long uiParam, const std::string& seed,
                  std::string& next) override
    {
        if (!m_entries[Entry::FindNext])
            return long(MAPI_E_NOT_SUPPORTED);
        // LongMessageIds lets the library write ids of up to 512 characters, so the buffer must
        // not be smaller. The seed is cut at 511 characters, which keeps its closing zero.
        char seedBuffer[512] = {}, id[512] = {};
        std::strncpy(seedBuffer, seed.c_str(), sizeof seedBuffer - 1);
        const ULONG rc = EntryAs<MapiFindNextFn>(m_entries[Entry::FindNext])(LHANDLE(session), uiParam, nullptr,
                                                                             seedBuffer, LongMessageIds, 0, id);
        next = id;
        return long(rc);
    }

    long ReadMail(unsigned long long session, unsigned long uiParam, const std::string& id, unsigned long flags,
                  MapiMail& mail) override
    {
        // FreeBuffer is required before reading starts, since without it the returned record could
        // not be released.
        if (!m_entries[Entry::ReadMail] || !m_entries[Entry::FreeBuffer])
            return long(MAPI_E_NOT_SUPPORTED);
        MapiMessage* m = nullptr;
        // The MAPI functions take non-const char pointers, so they get a copy rather than the
        // caller's string.
        std::string idCopy = id;
        const ULONG rc =
            EntryAs<MapiReadMailFn>(m_entries[Entry::ReadMail])(LHANDLE(session), uiParam, idCopy.data(), flags, 0, &m);
        // A zero result without a record still counts as a failure, so 0 promises the caller a
        // filled mail. On these paths the caller's mail is left untouched.
        if (rc != 0 || !m)
            return long(rc ? rc : MAPI_E_FAILURE);
        // Starts from an empty mail so that nothing from an earlier read survives. The recipients
        // are not copied and stay empty.
        mail = MapiMail();
        mail.subject = Text(m->lpszSubject);
        mail.text = Text(m->lpszNoteText);
        if (m->lpOriginator) {
            mail.originator.recipClass = int(m->lpOriginator->ulRecipClass);
            mail.originator.name = Text(m->lpOriginator->lpszName);
            mail.originator.address = Text(m->lpOriginator->lpszAddress);
        }
        // Copies only the path and the shown name of each attachment; the files themselves stay on
        // disk after the record is freed.
        for (ULONG i = 0; i < m->nFileCount && m->lpFiles; ++i)
            mail.files.push_back({Text(m->lpFiles[i].lpszPathName), Text(m->lpFiles[i].lpszFileName)});
        // Must come after the last copy: the strings and arrays inside the record go with it.
        EntryAs<MapiFreeBufferFn>(m_entries[Entry::FreeBuffer])(m);
        return 0;
    }

    long DeleteMail(unsigned long long session, unsigned long uiParam, const std::string& id) override
    {
        if (!m_entries[Entry::DeleteMail])
            return long(MAPI_E_NOT_SUPPORTED);
        std::string idCopy = id;
        return long(
            EntryAs<MapiDeleteMailFn>(m_entries[Entry::DeleteMail])(LHANDLE(session), uiParam, idCopy.data(), 0, 0));
    }

    long ResolveName(unsigned long long session, unsigned long uiParam, const std::string& name,
                     MapiRecipient& recipient) override
    {
        if (!m_entries[Entry::ResolveName] || !m_entries[Entry::FreeBuffer])
            return long(MAPI_E_NOT_SUPPORTED);
        MapiRecipDesc* r = nullptr;
        std::string nameCopy = name;
        const ULONG rc = EntryAs<MapiResolveNameFn>(m_entries[Entry::ResolveName])(LHANDLE(session), uiParam,
                                                                                   nameCopy.data(), 0, 0, &r);
        // As in ReadMail, 0 is answered only when there is a record to copy; otherwise the
        // recipient keeps its old values.
        if (rc != 0 || !r)
            return long(rc ? rc : MAPI_E_FAILURE);
        recipient.recipClass = int(r->ulRecipClass);
        recipient.name = Text(r->lpszName);
        recipient.address = Text(r->lpszAddress);
        EntryAs<MapiFreeBufferFn>(m_entries[Entry::FreeBuffer])(r);
        return 0;
    }

    long SendMail(unsigned long long session, unsigned long uiParam, const MapiMail& mail) override
    {
        if (!m_entries[Entry::SendMail])
            return long(MAPI_E_NOT_SUPPORTED);
        // MAPI's records hold non-const pointers while the mail is const, so every text is copied
        // first. These copies must live until MAPISendMail returns.
        std::string subject = mail.subject, text = mail.text;
        std::vector<std::string> names, addresses, paths, fileNames;
        for (const MapiRecipient& r : mail.recipients) {
            names.push_back(r.name);
            addresses.push_back(r.address);
        }
        for (const MapiFile& f : mail.files) {
            paths.push_back(f.path);
            fileNames.push_back(f.fileName);
        }
        // Built only after the name and address vectors are complete: a later push_back could move
        // the strings and leave the stored pointers dangling.
        std::vector<MapiRecipDesc> recipients(mail.recipients.size());
        for (size_t i = 0; i < recipients.size(); ++i)
            recipients[i] = MapiRecipDesc{0,
                                          ULONG(mail.recipients[i].recipClass),
                                          names[i].data(),
                                          addresses[i].empty() ? nullptr : addresses[i].data(),
                                          0,
                                          nullptr};
        std::vector<MapiFileDesc> files(mail.files.size());
        // Position -1 tells MAPI that the attachment has no place of its own within the text.
        for (size_t i = 0; i < files.size(); ++i)
            files[i] = MapiFileDesc{0, 0, ULONG(-1), paths[i].data(), fileNames[i].data(), nullptr};
        // Zeroed first, so the fields not set below, the originator among them, go out as null or
        // 0.
        MapiMessage m = {};
        m.lpszSubject = subject.data();
        m.lpszNoteText = text.data();
        m.nRecipCount = ULONG(recipients.size());
        m.lpRecips = recipients.empty() ? nullptr : recipients.data();
        m.nFileCount = ULONG(files.size());
        m.lpFiles = files.empty() ? nullptr : files.data();
        return long(EntryAs<MapiSendMailFn>(m_entries[Entry::SendMail])(LHANDLE(session), uiParam, &m, 0, 0));
    }

    std::string TempFile() override
    {
        char folder[MAX_PATH + 1] = {}, path[MAX_PATH + 1] = {};
        // With 0 as its number argument GetTempFileNameA picks an unused name and creates the
        // file, which then belongs to the caller to delete.
        if (!GetTempPathA(MAX_PATH, folder) || !GetTempFileNameA(folder, "TDS", 0, path))
            return std::string();
        return path;
    }

private:
    HMODULE m_library = nullptr;
    FARPROC m_entries[15] = {};
    bool m_ole = false;
};

// The profile record of LoadUserProfileA (32-bit fields as the platform lays it out).
struct ProfileInfoA {
    // The field order and types must stay those of the Windows PROFILEINFOA structure, as
    // LoadUserProfileA reads and writes it directly.
    DWORD dwSize;
    DWORD dwFlags;
    LPSTR lpUserName;
    LPSTR lpProfilePath;
    LPSTR lpDefaultPath;
    LPSTR lpServerName;
    LPSTR lpPolicyPath;
    HANDLE hProfile;
};
using LoadUserProfileFn = BOOL(WINAPI*)(HANDLE, ProfileInfoA*);
using UnloadUserProfileFn = BOOL(WINAPI*)(HANDLE, HANDLE);

// Owns the user's token and the USERENV library for its whole life, and a loaded profile only
// between Begin and End. End has to run before destruction, because unloading the profile needs
// both the token and the library.
class ServiceUser : public MailAsUser {
public:
    explicit ServiceUser(bool service) : m_service(service)
    {
        if (m_service)
            m_userenv = LoadLibraryA("USERENV.DLL");
    }
    ~ServiceUser() override
    {
        if (m_token)
            CloseHandle(m_token);
        if (m_userenv)
            FreeLibrary(m_userenv);
    }

    bool Logon(const char* user, const char* domain, const char* password, std::string& failure) override
    {
        if (!m_service)
            return true;
        // Kept as a member because Begin needs the name again for the profile record.
        m_user = user ? user : "";
        // LOGON32_LOGON_SERVICE, the default provider. No privilege of the process is raised
        // for it: the logon needs none.
        if (!LogonUserA(m_user.c_str(), domain && *domain ? domain : nullptr, password ? password : "", 5, 0,
                        &m_token)) {
            failure = "LogonUser failed with " + std::to_string(GetLastError());
            m_token = nullptr;
            return false;
        }
        return true;
    }

    bool Begin(std::string& failure) override
    {
        // Outside service mode the bracket succeeds without doing anything, so callers can use the
        // same sequence in both modes.
        if (!m_service)
            return true;
        if (!m_token || !ImpersonateLoggedOnUser(m_token)) {
            failure = "ImpersonateLoggedOnUser failed with " + std::to_string(GetLastError());
            return false;
        }
        m_profile = nullptr;
        // Without the library or its entry point the bracket goes on under the user's identity but
        // with no profile loaded.
        if (m_userenv) {
            auto load = EntryAs<LoadUserProfileFn>(GetProcAddress(m_userenv, "LoadUserProfileA"));
            if (load) {
                ProfileInfoA info = {};
                // Windows checks this size to recognise the structure; it has to be set before the
                // call.
                info.dwSize = sizeof info;
                info.lpUserName = m_user.data();
                if (!load(m_token, &info)) {
                    // The error number is read before RevertToSelf, which could overwrite it. The
                    // revert is needed here because a caller told false does not get an
                    // impersonated thread.
                    failure = "LoadUserProfile failed with " + std::to_string(GetLastError());
                    RevertToSelf();
                    return false;
                }
                // Handed back by LoadUserProfileA and needed by End to unload the profile.
                m_profile = info.hProfile;
            }
        }
        // The process caches what HKEY_CURRENT_USER points to. Closing it makes the next use open
        // the hive of the user now impersonated.
        RegCloseKey(HKEY_CURRENT_USER);
        return true;
    }

    void End() override
    {
        if (!m_service)
            return;
        // m_profile is null when no profile was loaded, and then there is nothing to unload.
        if (m_userenv && m_profile) {
            auto unload = EntryAs<UnloadUserProfileFn>(GetProcAddress(m_userenv, "UnloadUserProfile"));
            if (unload)
                unload(m_token, m_profile);
        }
        m_profile = nullptr;
        RevertToSelf();
        // Drops the cached key again, so that later registry access does not stay on the
        // impersonated user's hive.
        RegCloseKey(HKEY_CURRENT_USER);
    }

private:
    bool m_service;
    HMODULE m_userenv = nullptr;
    HANDLE m_token = nullptr;
    HANDLE m_profile = nullptr;
    std::string m_user;
};

}   // namespace

std::unique_ptr<MailMapi> MailMapi::Platform()
{
    return std::make_unique<MapiLibrary>();
}

std::unique_ptr<MailAsUser> MailAsUser::Platform(bool runsAsService)
{
    return std::make_unique<ServiceUser>(runsAsService);
}
