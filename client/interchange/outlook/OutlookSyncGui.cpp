/*
 * Puts the engine's progress reports and conflict questions into windows. Progress hands text and
 * counters to the wait window and returns its abort answer, which the base class turns into the
 * end of the run. ResolveConflict gathers the texts of both sides in members, the item's being
 * read by a script from the variable object, and then opens a modal dialog. ConflictDlgProc copies
 * these members into the controls and closes with the number that ResolveConflict returns. The
 * item must therefore be loaded before ResolveConflict is called, and the members filled before
 * the dialog opens.
 */
#include "OutlookSyncGui.h"

#include <string>

#include "EvalContextFunc.h"
#include "KalDialogThunks.h"
#include "KalObjectLine.h"
#include "LocaleText.h"
#include "OmbraObject.h"
#include "ResString.h"
#include "SysWait.h"
#include "XDateTime.h"

namespace {

constexpr int kCalendarDescription = 1111, kOutlookDescription = 1112, kCalendarText = 1113, kOutlookSubject = 1114;
constexpr int kCopyToOutlook = 103, kCopyToCalendar = 104, kDontSync = 105;

// The Outlook side's script for a conflict: every variable is set from one property.
const char* const kTaskConflictScript = "subject:=propget(object,\"Subject\")\n"
                                        "lastmodified:=propget(object,\"LastModificationTime\")\n"
                                        "quit\n";
const char* const kItemConflictScript = "isrecurring:=propget(object,\"IsRecurring\")\n"
                                        "start:=propget(object,\"Start\")\n"
                                        "ende:=propget(object,\"End\")\n"
                                        "subject:=propget(object,\"Subject\")\n"
                                        "lastmodified:=propget(object,\"LastModificationTime\")\n"
                                        "alldayevent:=propget(object,\"AllDayEvent\")\n"
                                        "duration:=propget(object,\"Duration\")\n"
                                        "quit\n";

// "Changed on the %s at %s" with the date and the time of a moment.
String ChangeText(int id, const XDatum& date, const XTime& time)
{
    std::string text = OutlookSyncGuiText(id).GetS();
    for (const String& part : {LocaleDatumText(date), LocaleZeitText(time)}) {
        // The date takes the first placeholder, so the same search from the start then finds the
        // one for the time. A text with fewer placeholders takes fewer values.
        size_t at = text.find("%s");
        if (at == std::string::npos)
            break;
        text.replace(at, 2, part.GetS());
    }
    return String(text.c_str());
}

String Join(std::initializer_list<String> parts)
{
    std::string text;
    for (const String& part : parts)
        text += part.GetS();
    return String(text.c_str());
}

}   // namespace

String OutlookSyncGuiText(int id)
{
    // The null module name means the executable itself, so the string table has to be linked into
    // the program's own file.
    return String(LoadResString(GetModuleHandleA(nullptr), UINT(id)).c_str());
}

OutlookSyncGui::OutlookSyncGui(OmbraKalender* kal, int32_t kalId, HWND owner,
                               std::shared_ptr<AutomationProvider> automation)
    : OutlookSync(kal, kalId, std::move(automation)),
      m_wait(std::make_unique<SysWait>(OutlookSyncGuiText(536).GetS(), OutlookSyncGuiText(537).GetS(), 1, 0, 1, 1, 1)),
      m_owner(owner)
{
    RegisterKalDialogClass(GetModuleHandleA(nullptr));
}

// Defined here and not in the header, because the unique_ptr needs the complete SysWait to delete
// it, and the header only declares that class.
OutlookSyncGui::~OutlookSyncGui() = default;

int OutlookSyncGui::Progress(const char* text, int32_t workload, int32_t position)
{
    m_wait->SetNewMessage(text ? text : "");
    m_wait->SetNewWorkload(workload);
    m_wait->Update(position);
    return m_wait->ShallAbort();
}

int OutlookSyncGui::ResolveConflict(OmbraObject* object, KalObjectType kind)
{
    // Tested before any script runs, so an object passed over here costs no access to Outlook.
    if (kind == KalObjectAufgabeW || !object || m_leftAlone.count(object->GetId()))
        return 2;
    m_kalText = ObjectLine(kind, object, 1);
    m_kalDescription = ObjectLine(kind, object, 0);
    m_kalChange = ChangeText(548, object->GetLastModifiedDate(), object->GetLastModifiedTime());

    // A property that cannot be read leaves its variable missing (never a value of an earlier
    // item), so such an item is not asked about.
    const bool task = kind == KalObjectAufgabe;
    for (const char* name : {"isrecurring", "start", "ende", "subject", "lastmodified", "alldayevent", "duration"})
        Context().DeleteVariable(name);
    RunScript(task ? kTaskConflictScript : kItemConflictScript);

    std::string subject, start, ende;
    int32_t isRecurring = 0, allDay = 0, duration = 0;
    if (GetText("subject", subject) != 0)
        return 2;
    // A task needs only its subject and change time; an appointment or event needs these five as
    // well, since its description is built from them.
    if (!task && (GetLong("isrecurring", isRecurring) != 0 || GetLong("duration", duration) != 0 ||
                  GetText("start", start) != 0 || GetText("ende", ende) != 0 || GetLong("alldayevent", allDay) != 0))
        return 2;
    m_outSubject = String(subject.c_str());
    if (task) {
        m_outDescription = OutlookSyncGuiText(549);
    } else {
        const XDateTime from = GetDateVariable("start"), to = GetDateVariable("ende");
        // The same rule as in Run: 2880 minutes leave no remainder and are shown as whole days,
        // 1500 leave 60 and are shown with times.
        if (allDay != 0 || duration % 1440 == 0)
            m_outDescription = Join({OutlookSyncGuiText(isRecurring != 0 ? 550 : 551), LocaleDatumText(from.GetDatum()),
                                     OutlookSyncGuiText(554), LocaleDatumText(to.GetDatum())});
        else
            m_outDescription = Join({OutlookSyncGuiText(isRecurring != 0 ? 552 : 553), LocaleDatumText(from.GetDatum()),
                                     OutlookSyncGuiText(555), LocaleZeitText(from.GetTime()), OutlookSyncGuiText(556),
                                     LocaleZeitText(to.GetTime())});
    }
    const XDateTime changed = GetDateVariable("lastmodified");
    if (!changed.GetDatum().IsValid())
        return 2;
    m_outChange = ChangeText(557, changed.GetDatum(), changed.GetTime());

    INT_PTR answer = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kConflictDialog), m_owner,
                                     &KalDialogThunk<OutlookSyncGui, &OutlookSyncGui::ConflictDlgProc>,
                                     reinterpret_cast<LPARAM>(this));
    // A dialog that could not be shown cancels nothing: the object is left as it is.
    if (answer < 0 || answer > 3)
        answer = 2;
    // Only "do not synchronise" is remembered: 0 and 1 settle the pair by a transfer, and 3 ends
    // the run.
    if (answer == 2)
        m_leftAlone.insert(object->GetId());
    return int(answer);
}

INT_PTR OutlookSyncGui::ConflictDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    // The dialog procedure gets its object through the LPARAM given to DialogBoxParamA, so the
    // members filled by ResolveConflict are at hand when the dialog is initialised.
    if (message == WM_INITDIALOG) {
        auto set = [&](int id, const String& text) {
            SendDlgItemMessageA(dialog, id, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.GetS()));
        };
        set(kCalendarText, m_kalText);
        set(kCalendarDescription, Join({m_kalDescription, String("\n"), m_kalChange}));
        set(kOutlookSubject, m_outSubject);
        set(kOutlookDescription, Join({m_outDescription, String("\n"), m_outChange}));
        // TRUE leaves it to the system to give the focus to the default control.
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    switch (LOWORD(wParam)) {
    case kCopyToOutlook: EndDialog(dialog, 0); return TRUE;
    case kCopyToCalendar: EndDialog(dialog, 1); return TRUE;
    case kDontSync: EndDialog(dialog, 2); return TRUE;
    // IDCANCEL also arrives when Escape is pressed, so both ways lead to the answer 3.
    case IDCANCEL: EndDialog(dialog, 3); return TRUE;
    default: return FALSE;
    }
}
