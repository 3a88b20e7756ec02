/*
 * Looks up the typed client and either fills and saves the appointment at once or hands it to the
 * sheet. After the sheet, the stored appointment is read again and gets a text if it still has
 * none. Both paths end in KalLookupResult, which merges the sheet's result with that of the save
 * made here.
 */
#include "KalClientLookupWin.h"

#include "DataBase.h"
#include "KalClientLookup.h"
#include "KalObjectCopy.h"
#include "KalWindow.h"
#include "ResString.h"

int32_t KalLookupClient(KalWindow* window, OmbraKalender* kalender, const std::string& typed, OmbraTermin* termin,
                        int fendral, UINT fendralNameId, UINT zumoNameId)
{
    HINSTANCE module = GetModuleHandleA(nullptr);
    FileSet* fs = DataBase::GetFileset(fendral ? 1 : 2);
    std::string sourceName = LoadResString(module, fendral ? fendralNameId : zumoNameId);
    // Two rows are enough to tell a single hit from several.
    std::vector<KalClientRow> rows = KalFindClients(fs, KalParseClientText(typed), 2);
    int32_t out = 0, sheet = 0;
    if (rows.size() == 1) {
        // The copy must be taken before the changes, because the save gets both the old and the
        // new state.
        auto copy = KalCopyOf(termin);
        termin->SetText(KalClientText(rows[0], sourceName).c_str());
        termin->SetMnr(rows[0].number, fendral);
        window->SaveTerminChecked(copy.get(), termin, &out);
        return KalLookupResult(0, out);
    }
    sheet = window->EditTermin(termin, typed.c_str(), fendral, 0);
    auto stored = kalender->GetObjectById(termin->GetId());
    auto* copy = dynamic_cast<OmbraTermin*>(stored.get());
    if (copy && copy->GetText().Length() == 0) {
        auto before = KalCopyOf(copy);
        bool changed = false;
        if (copy->GetMnr() > 0) {
            // The source comes from the stored appointment, as it may differ from the one the
            // lookup began with.
            int copyFendral = copy->GetFendral() ? 1 : 0;
            KalClientQuery byNumber;
            byNumber.byNumber = true;
            byNumber.number = copy->GetMnr();
            auto found = KalFindClients(DataBase::GetFileset(copyFendral ? 1 : 2), byNumber, 1);
            if (!found.empty()) {
                std::string name = LoadResString(module, copyFendral ? fendralNameId : zumoNameId);
                copy->SetText(KalClientText(found[0], name).c_str());
                changed = true;
            }
        } else {
            copy->SetText(typed.c_str());
            changed = true;
        }
        // When the member number finds no client, nothing is saved, out stays 0 and the sheet's
        // result stands.
        if (changed)
            window->SaveTerminChecked(before.get(), copy, &out);
    }
    return KalLookupResult(sheet, out);
}
