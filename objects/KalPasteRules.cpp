/*
 * Turns a pasted task into a separate object to save, shifting its dates first and then resetting
 * a copy's identity.
 */
#include "KalPasteRules.h"

std::unique_ptr<OmbraAufgabe> KalPasteAufgabe(const OmbraAufgabe& pasted, int cut, XDatum currentDate, int32_t newId)
{
    std::unique_ptr<OmbraObject> copy = pasted.GetCopy();
    auto* task = dynamic_cast<OmbraAufgabe*>(copy.get());
    if (task == nullptr)
        return nullptr;
    // Ownership passes from the base pointer to the task pointer, so the object keeps one owner.
    copy.release();
    std::unique_ptr<OmbraAufgabe> result(task);

    if (!pasted.IsWiederkehrend()) {
        const XDatum von = pasted.GetVon();
        const XDatum bis = pasted.GetBis();
        if (von.IsValid() && bis.IsValid()) {
            result->SetVon(currentDate);
            // Day 100 to 103 pasted on day 200 becomes 200 to 203.
            result->SetBis(currentDate + static_cast<int>(bis - von));
        } else if (von.IsValid()) {
            result->SetVon(currentDate);
        } else if (bis.IsValid()) {
            result->SetBis(currentDate);
        } else {
            result->SetVon(currentDate);
            result->SetBis(currentDate);
        }
    }
    if (!cut) {
        result->ClearExtRef();
        result->ClearStatus();
        result->SetId(newId, 0);
    }
    return result;
}
