// The six object sheets (see ObjectSheets.h).
#include "ObjectSheets.h"

#include "ClientTexts.h"
#include "KalDialogThunks.h"
#include "KalPropertySheet.h"
#include "KalWindow.h"
#include "KalWindowOpeners.h"
#include "MultipleEntries.h"
#include "ObjectSheetIds.h"
#include "OmbraAufgabeW.h"
#include "OmbraEreignisW.h"
#include "OmbraTerminW.h"
#include "ResString.h"

#include <memory>

namespace {

// One sheet: its first page, whether it has the recurrence page, the titles of its pages (first,
// recurrence or 0, calendars, reminder), its icon and caption.
struct SheetKind {
    KalObjectType kind;
    KalSheetPage first;
    int recurringTitle;
    int kalenderTitle, erinnerungTitle;
    int icon, caption;
};

// The handler is a template argument, so each page gets its own KalPageThunk instantiation: a
// plain function with the DLGPROC signature Windows expects, which a member function pointer
// cannot supply. The window itself travels separately, as the LPARAM that RunSheet gives to
// ShowKalPropertySheet.
template <INT_PTR (KalWindow::*Handler)(HWND, UINT, WPARAM, LPARAM)>
constexpr DLGPROC Thunk()
{
    return &KalPageThunk<KalWindow, Handler>;
}

// Each row is keyed by its kind, and its nested braces hold the first page's template, icon, title
// and procedure. A zero after them means no recurrence page: the Termin row has 0 and gets three
// pages, the TerminW row has 326 and gets four. A kind added here also needs a case in MakeCopy,
// otherwise RunSheet returns 0 without opening anything.
const SheetKind kSheets[] = {
    {KalObjectEreignis,
     {IDD_PAGE_EREIGNIS, IDI_SHEET_EREIGNIS, 309, Thunk<&KalWindow::EreignisPageProc>()},
     0,
     310,
     311,
     IDI_SHEET_EREIGNIS,
     313},
    {KalObjectEreignisW,
     {IDD_PAGE_EREIGNISW, IDI_SHEET_EREIGNISW, 314, Thunk<&KalWindow::EreignisWPageProc>()},
     315,
     316,
     317,
     IDI_SHEET_EREIGNISW,
     319},
    {KalObjectTermin,
     {IDD_PAGE_TERMIN, IDI_SHEET_TERMIN, 320, Thunk<&KalWindow::TerminPageProc>()},
     0,
     321,
     322,
     IDI_SHEET_TERMIN,
     324},
    {KalObjectTerminW,
     {IDD_PAGE_TERMINW, IDI_SHEET_TERMINW, 325, Thunk<&KalWindow::TerminWPageProc>()},
     326,
     327,
     328,
     IDI_SHEET_TERMINW,
     330},
    {KalObjectAufgabe,
     {IDD_PAGE_AUFGABE, IDI_SHEET_AUFGABE, 331, Thunk<&KalWindow::AufgabePageProc>()},
     0,
     332,
     333,
     IDI_SHEET_AUFGABE,
     335},
    {KalObjectAufgabeW,
     {IDD_PAGE_AUFGABEW, IDI_SHEET_AUFGABEW, 336, Thunk<&KalWindow::AufgabeWPageProc>()},
     337,
     338,
     339,
     IDI_SHEET_AUFGABEW,
     341},
};

// Returns null for a kind without a row, which RunSheet takes as nothing to edit.
const SheetKind* FindSheet(KalObjectType kind)
{
    for (const SheetKind& sheet : kSheets)
        if (sheet.kind == kind)
            return &sheet;
    return nullptr;
}

// A working copy of the object's own class.
std::unique_ptr<OmbraObject> MakeCopy(const OmbraObject& object)
{
    // CopyFrom is called on the concrete class, so the kind has to be resolved first. The
    // static_casts are unchecked and rely on GetKalObjectType reporting the object's real class.
    // An unlisted kind leaves the pointer null.
    std::unique_ptr<OmbraObject> copy;
    switch (object.GetKalObjectType()) {
    case KalObjectTermin: {
        auto c = std::make_unique<OmbraTermin>();
        c->CopyFrom(static_cast<const OmbraTermin&>(object));
        copy = std::move(c);
        break;
    }
    case KalObjectTerminW: {
        auto c = std::make_unique<OmbraTerminW>();
        c->CopyFrom(static_cast<const OmbraTerminW&>(object));
        copy = std::move(c);
        break;
    }
    case KalObjectEreignis: {
        auto c = std::make_unique<OmbraEreignis>();
        c->CopyFrom(static_cast<const OmbraEreignis&>(object));
        copy = std::move(c);
        break;
    }
    case KalObjectEreignisW: {
        auto c = std::make_unique<OmbraEreignisW>();
        c->CopyFrom(static_cast<const OmbraEreignisW&>(object));
        copy = std::move(c);
        break;
    }
    case KalObjectAufgabe: {
        auto c = std::make_unique<OmbraAufgabe>();
        c->CopyFrom(static_cast<const OmbraAufgabe&>(object));
        copy = std::move(c);
        break;
    }
    case KalObjectAufgabeW: {
        auto c = std::make_unique<OmbraAufgabeW>();
        c->CopyFrom(static_cast<const OmbraAufgabeW&>(object));
        copy = std::move(c);
        break;
    }
    default: break;
    }
    return copy;
}

// The guarded save of the object's family.
int SaveOfKind(KalWindow& window, OmbraObject* previous, OmbraObject* edited, int32_t* out)
{
    // The edited object decides the family, and the previous one does so only when there is no
    // edited object. Either may be null: dynamic_cast passes a null pointer through, so a new
    // object reaches the save with a null previous. The recurring kinds share the case of their
    // single twin, and the tasks take the default branch.
    const OmbraObject* any = edited ? edited : previous;
    switch (any ? any->GetKalObjectType() : KalObjectTermin) {
    case KalObjectTermin:
    case KalObjectTerminW:
        return window.SaveTerminChecked(dynamic_cast<OmbraTermin*>(previous), dynamic_cast<OmbraTermin*>(edited), out);
    case KalObjectEreignis:
    case KalObjectEreignisW:
        return window.SaveEreignisChecked(dynamic_cast<OmbraEreignis*>(previous), dynamic_cast<OmbraEreignis*>(edited),
                                          out);
    default:
        return window.SaveAufgabeChecked(dynamic_cast<OmbraAufgabe*>(previous), dynamic_cast<OmbraAufgabe*>(edited),
                                         out);
    }
}

// Supplies MultipleEntries::Expand with a way to create single objects and a way to save them,
// then reports a run that stopped early. The hooks hold references to the window and its engine,
// so they are valid only while those live.
int32_t ConvertToSingles(KalWindow& window, OmbraObject& copy, OmbraObject* previous)
{
    MultipleEntries::Hooks hooks;
    OmbraKalender& engine = window.GetKalender();
    hooks.create = [&engine](KalObjectType kind) -> std::unique_ptr<OmbraObject> {
        // Only the three non-recurring kinds can be created, since the series is being turned into
        // single entries; other kinds give null.
        switch (kind) {
        case KalObjectTermin: return engine.CreateTermin();
        case KalObjectEreignis: return engine.CreateEreignis();
        case KalObjectAufgabe: return engine.CreateAufgabe();
        default: return nullptr;
        }
    };
    // Saving goes through SaveOfKind, so single entries pass the same checked save as an object
    // edited normally.
    hooks.save = [&window](OmbraObject* stored, OmbraObject* edited, int32_t* out) {
        return SaveOfKind(window, stored, edited, out);
    };
    MultipleEntries::Outcome outcome = MultipleEntries::Expand(copy, previous, hooks);
    // Either reason for stopping gives the same message, with the number of entries made until
    // then. The external-calendar value is returned in this case too.
    if (outcome.cancelled || outcome.bounded) {
        const std::string made = std::to_string(outcome.made);
        MessageBoxA(window.GetHwnd(), FormatResString(window.Instance(), IDS_MULTIPLE_STOPPED, {made}).c_str(),
                    LoadResString(window.Instance(), IDS_MULTIPLE_STOPPED_CAPTION).c_str(), MB_ICONINFORMATION);
    }
    return outcome.changedExternal;
}

int32_t RunSheet(KalWindow& window, OmbraObject& object, int isNew)
{
    // Both lookups come before the window is touched, so the early return has no sheet pointer or
    // refresh suspension to undo.
    const SheetKind* kind = FindSheet(object.GetKalObjectType());
    std::unique_ptr<OmbraObject> copy = MakeCopy(object);
    if (!kind || !copy)
        return 0;

    // The sheet holds raw pointers to the copy and its recurrence part. The copy is declared
    // earlier and therefore destroyed later, so these pointers stay valid for the sheet's whole
    // life.
    KalObjectSheet sheet;
    sheet.EditObject = copy.get();
    sheet.EditWiederkehrend = copy->GetWiederkehrend();
    // The sheet already registered, if there is one, is remembered and put back at the end. The
    // new sheet is a local variable, so leaving it registered after the return would leave the
    // window with a dangling pointer.
    KalObjectSheet* outer = window.GetObjectSheet();
    window.SetObjectSheet(&sheet);

    // Four is the largest case: first page, recurrence, calendars and reminder. A page added for
    // the recurring kinds needs a larger array.
    KalSheetPage pages[4];
    int count = 0;
    pages[count++] = kind->first;
    if (kind->recurringTitle)
        pages[count++] = {IDD_PAGE_WIEDERKEHREND, IDI_SHEET_WIEDERKEHREND, kind->recurringTitle,
                          Thunk<&KalWindow::WiederkehrendPageProc>()};
    pages[count++] = {IDD_PAGE_KALENDER, IDI_SHEET_KALENDER, kind->kalenderTitle,
                      Thunk<&KalWindow::KalenderPageProc>()};
    pages[count++] = {IDD_PAGE_ERINNERUNG, IDI_SHEET_ERINNERUNG, kind->erinnerungTitle,
                      Thunk<&KalWindow::ErinnerungPageProc>()};
    KalSheetHeader header;
    header.captionId = kind->caption;
    header.iconId = kind->icon;

    // Must be paired with the ResumeRefresh at the end; a return added between the two would leave
    // the refresh suspended and the local sheet registered.
    window.SuspendRefresh();
    sheet.SheetApplied = 0;
    sheet.CreateMultiple = 0;
    // The outcome is read from the sheet's flags and not from this call. SheetApplied starts at 0,
    // so the object is saved only if a page has set the flag by the time the call returns.
    ShowKalPropertySheet(window.Instance(), window.GetHwnd(), header, pages, count, reinterpret_cast<LPARAM>(&window));
    int32_t result = 0;
    // A new object has no stored predecessor, so the save gets null and not the object the caller
    // passed in.
    OmbraObject* previous = isNew ? nullptr : &object;
    if (sheet.SheetApplied) {
        // Conversion needs both the request and a recurrence part. Without either, the copy is
        // saved as one object.
        if (sheet.CreateMultiple && sheet.EditWiederkehrend)
            result = ConvertToSingles(window, *copy, previous);
        else
            SaveOfKind(window, previous, copy.get(), &result);
    }
    window.SetObjectSheet(outer);
    window.ResumeRefresh();
    return result;
}

}   // namespace

// RunSheet saves whenever SheetApplied is set, so a refusing page has to clear it. Otherwise a
// flag left set by another page would still lead to a save after the user cancels.
INT_PTR RefuseObjectApply(KalObjectSheet& sheet, HWND page)
{
    sheet.SheetApplied = 0;
    return RefuseApply(page);
}

void InstallObjectSheets(KalWindowOpeners& openers)
{
    // One entry serves all six kinds, because RunSheet picks the sheet from the object's own kind.
    // The text and the first number of the signature are not used.
    openers.editSheet = [](KalWindow& window, OmbraObject& object, const char*, int, int isNew) {
        return RunSheet(window, object, isNew);
    };
}
