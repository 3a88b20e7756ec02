#pragma once
// TdppcModule: the module-wide state of the provider library tdppc and its three exports.
//
// State: the library's module handle (for its string resources), the Pocket Outlook
// application object shared by every handler (made by the first InitObjType with a name,
// released by the shutdown call), the id array of the last full report of ObjectNotify and
// the one id of single-object reports, and the path of the trace file.
//
// Exports (the names the handheld's synchronisation engine looks up):
//   InitObjType (name, out handler, partner bit)
//       null name: shutdown (log off, release the application, end the component runtime,
//       free the report array), TRUE. Otherwise starts the runtime and Pocket Outlook when
//       they do not run yet (FALSE, with everything undone, when that fails) and hands out a
//       new KalReplObjHandler for the name, TRUE. A null out pointer gives FALSE.
//   ObjectNotify (notification record)
//       TRUE when the record concerns this provider's items and the id fields were filled:
//       a changed or deleted record of the right kind (one id) or, for a directory
//       notification on "\Tidora", every item of the type's folder except recurring tasks.
//       Trace lines "OC1" to "OC20" go to the trace file (TdppcTrace.h) on the way.
//   GetObjTypeInfo (object-type information record)
//       the store name "\Tidora", the item count, count x 500 bytes and the current time;
//       FALSE for a record whose size is not 384, without Pocket Outlook or for another type.
// The engine calls one export at a time; nothing here is locked.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "PocketMappingRules.h"
#include "PocketOutlook.h"
#include "ReplRecords.h"

class TdppcTrace;

extern "C" {
wince::BOOL InitObjType(const wince::WCHAR* objectType, wince::IReplObjHandler** handler, uint32_t partnerBit);
wince::BOOL ObjectNotify(wince::ReplNotification* notification);
wince::BOOL GetObjTypeInfo(wince::ReplObjTypeInfo* info);
}

inline constexpr char16_t TdppcStoreName[] = u"\\Tidora";
inline constexpr char16_t TdppcAppointmentType[] = u"TDAppointment";
inline constexpr char16_t TdppcTaskType[] = u"TDTask";
inline constexpr char TdppcDefaultTracePath[] = "\\tidora.log";

class TdppcModule {
public:
    static TdppcModule& Instance();

    void SetModuleHandle(void* module) { m_module = module; }
    void* ModuleHandle() const { return m_module; }

    // The trace file's path; "\tidora.log" unless a host or test sets another.
    void SetTracePath(std::string path) { m_tracePath = std::move(path); }
    const std::string& TracePath() const { return m_tracePath; }

    // The application object, null before the first InitObjType and after shutdown.
    wince::IPoomApplication* App() const { return m_app; }
    // The mapping's texts: string resources 1 and 2 of the module, else the built-in ones.
    PocketMappingTexts Texts() const;

    // The exports' work.
    wince::BOOL InitObjType(const wince::WCHAR* objectType, wince::IReplObjHandler** handler);
    wince::BOOL ObjectNotify(wince::ReplNotification* notification);
    wince::BOOL GetObjTypeInfo(wince::ReplObjTypeInfo* info);

private:
    TdppcModule() = default;

    bool StartPocketOutlook();
    void Shutdown();
    // The default folder of a type: calendar, tasks, or false for another name.
    static bool FolderOf(const wince::WCHAR* objectType, size_t capacity, int32_t& folder);
    wince::BOOL ReportOne(wince::ReplNotification* n, bool changed);
    wince::BOOL ReportAll(wince::ReplNotification* n, wince::IPoomFolder* folder, bool appointments, TdppcTrace& trace);

    void* m_module = nullptr;
    std::string m_tracePath = TdppcDefaultTracePath;
    wince::IPoomApplication* m_app = nullptr;
    std::unique_ptr<wince::CEOID[]> m_reportIds;
    wince::CEOID m_singleId = 0;
};
