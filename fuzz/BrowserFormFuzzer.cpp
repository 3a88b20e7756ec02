// Fuzz target for the browser's form fields as they reach the edited object: the first byte
// chooses the kind of the edited object (or none) and whether the form names it, two more
// the new appointment's start, end and step; the rest is a query or form body of any fields
// and values. What the fields make must stay within the object's ranges and be writable and
// readable as an object stream; the new appointment's times stay within the day, the end not
// before the start.
#include "EditActions.h"
#include "FormToObject.h"
#include "HttpText.h"
#include "OmbraAufgabeW.h"
#include "OmbraEreignisW.h"
#include "OmbraTerminW.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::unique_ptr<OmbraObject> NewOfKind(int32_t kind)
{
    switch (kind) {
    case KalObjectTermin: return std::make_unique<OmbraTermin>();
    case KalObjectTerminW: return std::make_unique<OmbraTerminW>();
    case KalObjectEreignis: return std::make_unique<OmbraEreignis>();
    case KalObjectEreignisW: return std::make_unique<OmbraEreignisW>();
    case KalObjectAufgabe: return std::make_unique<OmbraAufgabe>();
    default: return std::make_unique<OmbraAufgabeW>();
    }
}

FormCalendar Lookup(int32_t id)
{
    if (id == 7 || id == 8)
        return FormCalendar::Local;
    return id == 9 ? FormCalendar::Linked : FormCalendar::Unknown;
}

void CheckObject(const WebSessionState& s)
{
    Check(s.ObjectPage >= 0 && s.ObjectPage <= 3);
    const OmbraObject* o = s.EditObject.get();
    if (!o)
        return;
    Check(o->GetKalObjectType() == s.EditType);
    if (auto* t = dynamic_cast<const OmbraTermin*>(o))
        Check(t->GetTyp() >= 0 && t->GetTyp() <= 5);
    if (auto* e = dynamic_cast<const OmbraEreignis*>(o))
        Check(e->GetTyp() >= 0 && e->GetTyp() <= 5);
    if (auto* a = dynamic_cast<const OmbraAufgabe*>(o)) {
        Check(a->GetTyp() >= 0 && a->GetTyp() <= 4);
        Check(a->GetPrioritaet() >= 0 && a->GetPrioritaet() <= 10);
    }
    const OmbraErinnerung& r = o->GetErinnerung();
    if (r.GetValid()) {
        Check(r.GetMode() >= 0 && r.GetMode() <= 4);
        Check(r.GetParam() >= 0 && r.GetParam() <= 10000);
    }
    if (const OmbraWiederkehrend* w = o->GetWiederkehrend()) {
        Check(w->GetTypW() >= 0 && w->GetTypW() <= 6);
        Check(w->GetMaxZahlW() >= 0 && w->GetMaxZahlW() <= 10000);
        for (int i = 0; i < 3; ++i)
            Check(w->GetParamW(i) >= 0 && w->GetParamW(i) <= 10000);
    }
    // The object as the form left it goes into a stream and comes back.
    int32_t size = o->GetStreamSize(0, 3);
    Check(size > 0);
    std::vector<unsigned char> bytes(size_t(size) + 16);
    unsigned char* end = o->FillStream(bytes.data(), 0, 3);
    Check(end == bytes.data() + size);
    auto back = NewOfKind(s.EditType);
    const unsigned char* cursor = bytes.data();
    int32_t remaining = size;
    Check(back->ReadFromStream(cursor, remaining, 0, 3) != 0);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || size > 20000)
        return 0;
    int32_t kind = data[0] % 7;           // 0: no edited object
    bool named = (data[0] & 0x80) == 0;   // the form names the edit
    XTime von, bis;
    NewAppointmentTimes(int32_t(data[1]) * 6 - 30, int32_t(data[2]) * 6 - 30, int32_t(data[1] ^ data[2]) * 5,
                        (data[2] & 0x0F) * 16, von, bis);
    Check(von.IsValid() && bis.IsValid() && von <= bis && bis <= XTime(24, 0));

    WebSessionState state;
    state.EditType = kind == 0 ? KalObjectTermin : kind;
    state.EditKal = 7;
    if (kind != 0) {
        state.EditObject = NewOfKind(kind);
        state.EditObject->SetId(500, 0);
        state.EditObject->GetIdList().AddId(7);
    }
    IServerRequest request;
    const char* family = state.EditType <= 2 ? "Termin" : state.EditType <= 4 ? "Aufgabe" : "Ereignis";
    if (named) {
        request.parameters.push_back({std::string(family) + "KalId", "7", true});
        request.parameters.push_back({std::string(family) + "Id", "500", true});
    }
    ParseParameters(reinterpret_cast<const char*>(data + 3), size - 3, request.parameters, 253, 1000);
    ApplyFormFields(state, request, Lookup);
    CheckObject(state);
    // A second pass over the same fields (a save after the page applied them) holds as well.
    ApplyFormFields(state, request, Lookup);
    CheckObject(state);
    return 0;
}
