#pragma once
// OutlookSync: the engine of the synchronisation of one calendar with the default Calendar
// and Tasks folders of Outlook. Outlook is reached only through the program's own fixed
// script texts (OutlookScripts.h), run on a script context of the engine's own with full
// rights; values travel between the engine and the scripts in named script variables.
//
// Rules of this implementation:
// - The script text of one run is assembled in a growing buffer (no length limit); texts of
//   the user (subject, note) travel only in the variables newsubject and newbody, never inside
//   a script text. The one value formatted into a script, an item's EntryID read back from a
//   calendar object's reference, is checked first (IsPlainEntryId: 1 to 255 hexadecimal
//   digits); a reference that is anything else is logged and treated as broken, never run.
// - The log grows as needed (lines joined by CR LF).
// - The find item script tells "not found" (the store's code 0x8004010F) from other failures
//   (variable notfound); only an item not found or lying in another folder may lead to a
//   deletion on the calendar side.
// - A run that ends anywhere (the process killed) converges when run again: an item whose
//   property names an object that never reached the calendar data (no Outlook reference of it
//   stayed behind in the calendar data's table of deleted objects' references) is taken as a
//   new item, not as a deleted object; an object without a reference whose item already names
//   it (found once per run among the folder's items) is linked to that item again, not copied.
// - Calendar changed = the object's stamp is later than the reference's, or its change
//   sequence number is greater than the one the reference kept (a change in the same second).
// - A fixed reminder of a recurring appointment or event is not sent (ReminderSet 0); the
//   calendar object keeps it.
// - An appointment whose end is less than a minute after its start (as one arrives whose end
//   lay before its start) is written with an end one minute after the start: an item of no
//   length would count as all-day.
// - A pattern of type 3 or 6 with an Instance outside 1 to 5 is message 503.
// - A write whose Save fails, and an item whose Save fails in a transfer to the calendar, end
//   the run ("Couldn't save the outlook object!") before any reference is stored.
// - OleDateText writes "dd.mm.yyyy hh:mm:ss" natively (the stand-in's and the engine's date
//   text); on Windows the text of the user's locale that the OLE conversion gives. 24:00
//   becomes 23:59:59 (milliseconds dropped, never rounded up into the next day).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KalObjectType.h"
#include "String.h"
#include "XDateTime.h"
#include "XDatum.h"
#include "XTime.h"

class AutomationProvider;
class CommandBlock;
class DBParser;
class EvalContextFunc;
class IOContext;
class KalWindowSettings;
class OmbraKalender;
class OmbraObject;
class OmbraWiederkehrend;
struct KalSaveProblem;

struct OutlookSyncOptions {
    XDatum rangeStart;
    XDatum rangeEnd;
    int32_t appointments = 1;
    int32_t events = 1;
    int32_t tasks = 1;
    int32_t privateEntries = 0;
    int32_t kalId = 0;
    int32_t createTidora = 1;
    int32_t createOutlook = 1;
    int32_t deleteTidora = 0;
    int32_t deleteOutlook = 0;
    int32_t conflictOption = 0;   // 0 later change wins, 1 Outlook side, 2 calendar side, 3 ask, 4 neither

    // The options the calendar window keeps in its settings (the "Sync..." keys).
    static OutlookSyncOptions FromSettings(const KalWindowSettings& settings);
    void ToSettings(KalWindowSettings& settings) const;
};

// The texts of the synchronisation by their string id; "" for an id it does not hold.
const char* OutlookSyncText(int id);

// A date-time as the text Outlook takes for a date property; year flag 1 makes the year
// 1600 + year % 100 (only the time counts then).
String OleDateText(const XDateTime& moment, int yearFlag);

// 1 when text is an EntryID as Outlook gives them: 1 to 255 hexadecimal digits.
int IsPlainEntryId(const std::string& text);

class OutlookSync {
public:
    // The engine on the calendar engine (not owned) for the calendar id; automation: the
    // provider through which the scripts reach Outlook (null: the platform's default).
    OutlookSync(OmbraKalender* kal, int32_t kalId, std::shared_ptr<AutomationProvider> automation = nullptr);
    virtual ~OutlookSync();
    OutlookSync(const OutlookSync&) = delete;
    OutlookSync& operator=(const OutlookSync&) = delete;

    // 0 copy the calendar object into Outlook, 1 the item into the calendar, 2 neither, 3 cancel.
    virtual int ResolveConflict(OmbraObject* object, KalObjectType kind);
    // Non-zero aborts the run.
    virtual int Progress(const char* text, int32_t workload, int32_t position);

    void RunScript(const std::string& text);
    // Runs a script template (OutlookScripts) with its placeholders filled in order: a bare %s
    // names a variable of the script and is written in, while %d and "%s" are values, held in
    // the variables templatevalue1, templatevalue2, ... so that each template is parsed once
    // per set of names and not once per item.
    void RunTemplate(const char* tpl, const std::vector<std::string>& values);
    void CallProcedure(const char* name, const char* text);
    String OpenOutlook();
    void CloseOutlook();
    int GetOpenCount() const { return m_openCount; }

    void AddLog(const String& line) { AddLog(std::string(line.GetS(), static_cast<size_t>(line.Length()))); }
    void AddLog(const std::string& line);
    const std::string& GetLog() const { return m_log; }
    void ReportSaveErrors(KalObjectType kind, const OmbraObject* object, int deletion,
                          const std::vector<KalSaveProblem>& problems);

    XDateTime GetDateVariable(const char* name);
    // A variable as a number or text; nonzero when it is missing or has no value.
    int GetLong(const char* name, int32_t& value);
    int GetText(const char* name, std::string& value);
    void SetText(const char* name, const std::string& value);

    // Recurrences between the calendar's recurrence part and the item's pattern.
    String WriteSerie(const OmbraWiederkehrend* serie, const XTime& start, const XTime& end, int32_t duration);
    String ReadSerie(OmbraWiederkehrend* serie);

    // The run (error text, empty on success) and its per-object steps.
    String Run();
    String SyncCalendarObject(OmbraObject* object, KalObjectType kind);
    String SyncOutlookItem(KalObjectType kind);
    String SyncObject(OmbraObject* object, KalObjectType kind);
    String StoreOutlookRef(OmbraObject* object, int touch);
    String StoreTidoraRef(OmbraObject* object);
    String CopyToOutlook(OmbraObject* object, KalObjectType kind);
    String CopyFromOutlook(OmbraObject* object, KalObjectType kind);

    OutlookSyncOptions& Options() { return m_options; }
    void SetRefPrefix(const String& prefix) { m_prefix = prefix; }
    // "P%dP" with the workstation number plus one.
    static String RefPrefix(int platzNr);
    const String& GetRefPrefix() const { return m_prefix; }
    EvalContextFunc& Context() { return *m_context; }

protected:
    // The installation's unique id followed by "T".
    std::string ValueStart();
    // The EntryID of the first item of a folder that names the object through this
    // installation's property (found once per run); empty when none does.
    std::string ItemNaming(int32_t objectId, bool taskFolder);
    // 1 when the calendar data show that the object of that id was stored and deleted (its
    // Outlook references stayed behind), 0 when it never reached the calendar data, -1 when
    // the calendar data could not be read.
    int WasDeleted(int32_t objectId);
    String StoreNew(OmbraObject* object, KalObjectType kind);
    void LogObject(const char* text, KalObjectType kind, const OmbraObject* object);
    // A store or deletion the calendar data refused without a problem list: logged as the
    // save problems are, with the framework's reason.
    void LogStoreFailure(KalObjectType kind, const OmbraObject* object, int deletion);

    OmbraKalender* m_kal;
    std::unique_ptr<EvalContextFunc> m_context;
    std::unique_ptr<DBParser> m_parser;
    std::unique_ptr<IOContext> m_io;
    // Parsed templates by template and the names written into them.
    std::map<std::string, std::unique_ptr<CommandBlock>> m_templates;
    int m_openCount = 0;
    std::string m_script;
    std::string m_log;
    OutlookSyncOptions m_options;
    String m_prefix;
    // Set when the current item left its folder (deleted), so the walk does not skip the next.
    bool m_itemRemoved = false;
    bool m_namingRead[2] = {false, false};
    std::vector<std::pair<int32_t, std::string>> m_naming[2];
};
