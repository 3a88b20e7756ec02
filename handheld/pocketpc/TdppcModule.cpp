/*
 * Answers the synchronisation host's calls for appointments and tasks: it opens and closes the
 * Pocket Outlook session, creates object handlers, counts items and turns notifications into lists
 * of object ids. The exported functions pass each call to the one TdppcModule instance.
 * InitObjType with a type name starts the session kept in m_app, and a null name ends it; until it
 * is started, counting and notifications return FALSE. The id lists live in members, because the
 * host reads them after the call has returned.
 */
#include "TdppcModule.h"

#include <algorithm>
#include <new>

#include "ComRuntime.h"
#include "KalReplObjHandler.h"
#include "TdppcHooks.h"
#include "TdppcTrace.h"

using namespace wince;

namespace {

// True when the name field (capacity units, terminated within them) holds exactly the name.
bool SameName(const WCHAR* field, size_t capacity, const char16_t* name)
{
    // The terminator is compared as well, so a mere prefix does not match: "ab" against "abc"
    // fails at the third unit. A field with no terminator within its capacity never matches, and
    // the name is not read past its own end.
    for (size_t i = 0; i < capacity; ++i) {
        if (field[i] != name[i])
            return false;
        if (name[i] == 0)
            return true;
    }
    return false;
}

// Keeps the last unit for the terminator, so a capacity of 4 takes at most 3 characters and a
// longer name is cut. The capacity must be at least 1.
void CopyName(WCHAR* field, size_t capacity, const char16_t* name)
{
    size_t i = 0;
    for (; i + 1 < capacity && name[i] != 0; ++i)
        field[i] = name[i];
    field[i] = 0;
}

}   // namespace

TdppcModule& TdppcModule::Instance()
{
    static TdppcModule module;
    return module;
}

// Each text falls back on its own: a resource that is absent or empty leaves the built-in text in
// place.
PocketMappingTexts TdppcModule::Texts() const
{
    PocketMappingTexts texts = DefaultPocketMappingTexts();
    if (m_module != nullptr) {
        String further(1u, m_module);
        if (further.Length() > 0)
            texts.Further = further;
        String place(2u, m_module);
        if (place.Length() > 0)
            texts.Place = place;
    }
    return texts;
}

// Leaves the folder untouched when the type is neither of the two.
bool TdppcModule::FolderOf(const WCHAR* objectType, size_t capacity, int32_t& folder)
{
    if (SameName(objectType, capacity, TdppcAppointmentType)) {
        folder = PoomFolderCalendar;
        return true;
    }
    if (SameName(objectType, capacity, TdppcTaskType)) {
        folder = PoomFolderTasks;
        return true;
    }
    return false;
}

// ---- InitObjType

bool TdppcModule::StartPocketOutlook()
{
    // A thread already initialised for another threading model fails here. Once this call has
    // succeeded, each failure below must balance it with CoUninitialize, after the application has
    // been released.
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)))
        return false;
    IPoomApplication* app = nullptr;
    if (FAILED(CoCreateInstance(CLSID_PoomApplication, nullptr, CLSCTX_INPROC_SERVER, IID_IPoomApplication,
                                reinterpret_cast<void**>(&app))) ||
        app == nullptr) {
        if (app != nullptr)
            app->Release();
        CoUninitialize();
        return false;
    }
    if (FAILED(app->Logon(0))) {
        app->Release();
        CoUninitialize();
        return false;
    }
    // Set only after a successful Logon, so a non-null m_app always means a logged-on session;
    // Shutdown depends on this.
    m_app = app;
    return true;
}

// Undoes StartPocketOutlook in reverse order; the application must be released before COM is
// closed. COM counts its initialisation per thread, so this belongs on the thread that started the
// session. A second call finds m_app null and does nothing more. Ids handed out by ReportAll are
// invalid afterwards.
void TdppcModule::Shutdown()
{
    if (m_app != nullptr) {
        m_app->Logoff();
        m_app->Release();
        m_app = nullptr;
        CoUninitialize();
    }
    m_reportIds.reset();
}

BOOL TdppcModule::InitObjType(const WCHAR* objectType, IReplObjHandler** handler)
{
    if (objectType == nullptr) {
        Shutdown();
        return TRUE;
    }
    if (handler == nullptr)
        return FALSE;
    *handler = nullptr;
    // The session is shared by all object types, so only the first call starts it. It stays open
    // if creating the handler then fails.
    if (m_app == nullptr && !StartPocketOutlook())
        return FALSE;
    // The new handler passes to the caller; the module keeps no pointer to it.
    auto* made = new (std::nothrow) KalReplObjHandler();
    if (made == nullptr)
        return FALSE;
    made->SetObjType(objectType);
    *handler = made;
    return TRUE;
}

// ---- GetObjTypeInfo

BOOL TdppcModule::GetObjTypeInfo(ReplObjTypeInfo* info)
{
    if (info == nullptr || info->Size != ReplObjTypeInfoSize)
        return FALSE;
    // Filled in before the session is checked, so the store name is set even when the call then
    // returns FALSE.
    CopyName(info->StoreName, ReplStoreNameLength, TdppcStoreName);
    int32_t folderId = 0;
    if (m_app == nullptr || !FolderOf(info->ObjectType, ReplObjTypeNameLength, folderId))
        return FALSE;
    ComRef<IPoomFolder> folder;
    if (FAILED(m_app->GetDefaultFolder(folderId, folder.Out())) || !folder)
        return FALSE;
    ComRef<IPoomItems> items;
    if (FAILED(folder->get_Items(items.Out())) || !items)
        return FALSE;
    int32_t count = 0;
    if (FAILED(items->get_Count(&count)))
        return FALSE;
    // A negative count would turn into a huge number in the unsigned fields.
    count = std::max(count, 0);
    info->ObjectCount = static_cast<uint32_t>(count);
    // An estimate of 500 bytes per item, so 3 items give 1500. The product is formed in 64 bits
    // and clamped: 10 million items would need 5,000,000,000, more than the field holds.
    info->TotalSize = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(count) * 500u, UINT32_MAX));
    GetCurrentFileTime(&info->LastModified);
    return TRUE;
}

// ---- ObjectNotify

BOOL TdppcModule::ReportOne(ReplNotification* n, bool changed)
{
    // The id is copied into a member because Ids must point to storage that outlives this call.
    // The next single report overwrites it.
    m_singleId = n->ObjectId;
    n->ChangedCount = changed ? 1 : 0;
    n->DeletedCount = changed ? 0 : 1;
    n->Ids = &m_singleId;
    return TRUE;
}

// Lists the ids of a whole folder as changed. One item that cannot be read fails the entire
// report, and the trace code shows which step it was.
BOOL TdppcModule::ReportAll(ReplNotification* n, IPoomFolder* folder, bool appointments, TdppcTrace& trace)
{
    n->ChangedCount = 0;
    n->DeletedCount = 0;
    n->Ids = nullptr;
    ComRef<IPoomItems> items;
    if (FAILED(folder->get_Items(items.Out()))) {
        trace.Line("OC14");
        return FALSE;
    }
    if (!items) {
        trace.Line("OC15");
        return FALSE;
    }
    int32_t count = 0;
    if (FAILED(items->get_Count(&count))) {
        trace.Line("OC16");
        return FALSE;
    }
    // Frees the previous list, so an Ids pointer from an earlier report must no longer be used.
    m_reportIds.reset();
    count = std::max(count, 0);
    n->ChangedCount = static_cast<uint32_t>(count);
    if (count == 0)
        return TRUE;
    m_reportIds.reset(new (std::nothrow) CEOID[static_cast<size_t>(count)]);
    if (!m_reportIds)
        return FALSE;
    size_t filled = 0;
    // Item counts from 1, while the id array is filled from 0.
    for (int32_t i = 1; i <= count; ++i) {
        ComRef<IUnknown> item;
        if (FAILED(items->Item(i, item.Out())) || !item) {
            trace.Line("OC17");
            return FALSE;
        }
        CEOID oid = 0;
        if (appointments) {
            ComRef<IPoomAppointment> appointment;
            if (FAILED(item.As(IID_IPoomAppointment, appointment))) {
                trace.Line("OC17");
                return FALSE;
            }
            if (FAILED(appointment->get_Oid(&oid))) {
                trace.Line("OC18");
                return FALSE;
            }
        } else {
            ComRef<IPoomTask> task;
            if (FAILED(item.As(IID_IPoomTask, task))) {
                trace.Line("OC17");
                return FALSE;
            }
            VARIANT_BOOL recurring = VARIANT_FALSE;
            if (FAILED(task->get_IsRecurring(&recurring))) {
                trace.Line("OC19");
                return FALSE;
            }
            if (recurring != VARIANT_FALSE) {
                // Recurring tasks are not synchronised, so the count shrinks with each one
                // skipped. Of 5 tasks with 2 recurring, ChangedCount ends at 3 and the first 3
                // places of the array are filled.
                --n->ChangedCount;
                continue;
            }
            if (FAILED(task->get_Oid(&oid))) {
                trace.Line("OC20");
                return FALSE;
            }
        }
        m_reportIds[filled++] = oid;
    }
    n->Ids = m_reportIds.get();
    return TRUE;
}

// Handles single changes and deletions first, then ignores clear-change notices, and last answers
// a directory request with the full list. FALSE means there is nothing to report or that a step
// failed.
BOOL TdppcModule::ObjectNotify(ReplNotification* n)
{
    if (n == nullptr || n->Size < ReplNotificationMinSize)
        return FALSE;
    TdppcTrace trace(m_tracePath);
    const uint32_t flags = n->Flags;
    const bool appointments = SameName(n->ObjectType, ReplObjTypeNameLength, TdppcAppointmentType);
    const bool tasks = SameName(n->ObjectType, ReplObjTypeNameLength, TdppcTaskType);

    if (flags & (ReplNotifyChanged | ReplNotifyDeleted)) {
        // With both flags set the notification counts as a change. Deletions run through the same
        // steps but write no trace lines.
        const bool changed = (flags & ReplNotifyChanged) != 0;
        auto line = [&](const char* text) {
            if (changed)
                trace.Line(text);
        };
        line("OC1");
        if (m_app == nullptr)
            return FALSE;
        line("OC2");
        if ((flags & ReplNotifyRecord) == 0)
            return FALSE;
        line("OC3");
        ComRef<IUnknown> item;
        if (FAILED(m_app->GetItemFromOid(n->ObjectId, item.Out())) || !item)
            return FALSE;
        line("OC4");
        if (appointments) {
            line("OC5");
            ComRef<IPoomAppointment> appointment;
            // Confirms that the item really is of the type named in the notification; otherwise
            // the call ends in FALSE below.
            if (SUCCEEDED(item.As(IID_IPoomAppointment, appointment))) {
                line("OC6");
                return ReportOne(n, changed);
            }
        } else if (tasks) {
            line("OC7");
            ComRef<IPoomTask> task;
            if (SUCCEEDED(item.As(IID_IPoomTask, task))) {
                line("OC8");
                return ReportOne(n, changed);
            }
        }
        return FALSE;
    }
    if (flags & ReplNotifyClearChange)
        return FALSE;
    if (flags & ReplNotifyDirectory) {
        trace.Line("OC9");
        if (!SameName(n->DirectoryName, ReplDirectoryNameLength, TdppcStoreName))
            return FALSE;
        trace.Line("OC10");
        int32_t folderId = 0;
        if (m_app == nullptr || !FolderOf(n->ObjectType, ReplObjTypeNameLength, folderId))
            return FALSE;
        ComRef<IPoomFolder> folder;
        if (FAILED(m_app->GetDefaultFolder(folderId, folder.Out())) || !folder) {
            trace.Line(appointments ? "OC11" : "OC12");
            return FALSE;
        }
        trace.Line("OC13");
        return ReportAll(n, folder.Get(), appointments, trace);
    }
    return FALSE;
}

// ---- the exports

extern "C" BOOL InitObjType(const WCHAR* objectType, IReplObjHandler** handler, uint32_t partnerBit)
{
    (void)partnerBit;
    // No C++ exception may leave an exported C function, so a failed allocation, for example,
    // reaches the host as FALSE. The other two exports do the same.
    try {
        return TdppcModule::Instance().InitObjType(objectType, handler);
    } catch (...) {
        return FALSE;
    }
}

extern "C" BOOL ObjectNotify(ReplNotification* notification)
{
    try {
        return TdppcModule::Instance().ObjectNotify(notification);
    } catch (...) {
        return FALSE;
    }
}

extern "C" BOOL GetObjTypeInfo(ReplObjTypeInfo* info)
{
    try {
        return TdppcModule::Instance().GetObjTypeInfo(info);
    } catch (...) {
        return FALSE;
    }
}

// DllMain calls this while the system holds the loader lock, so neither the module's construction
// nor the setters may load another library or wait for a thread.
void TdppcAttach(void* module, const char* tracePath)
{
    TdppcModule& m = TdppcModule::Instance();
    m.SetModuleHandle(module);
    if (tracePath != nullptr && tracePath[0] != 0)
        m.SetTracePath(tracePath);
}
