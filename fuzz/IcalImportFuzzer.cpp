// Fuzz target for the iCalendar and vCalendar import reader: the input is a calendar file read
// with ImportData (content lines, components, value parsers, recurrence rules and the objects
// built from them, without an engine), then imported twice into a calendar store in memory
// (MemoryImportEngine: identity by UID with the revision checks, own and linked calendars'
// objects, reminders, calendars, storing; the second pass meets what the first stored) and
// once more in delete mode, and the same bytes as a recurrence rule and as values. The first pass
// is made again into a second store reading ahead on a second thread, which must give the same
// result, warnings and calls of the engine. The limits are lowered so that a run stays fast;
// every limit still ends in its error text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ICalValueParsers.h"
#include "KalImportVCal.h"
#include "MemoryImportEngine.h"
#include "OmbraTerminW.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        KalImportVCal reader(nullptr, 1);
        reader.limits.maxFileBytes = 1 << 20;
        reader.limits.maxLineBytes = 64 * 1024;
        reader.limits.maxComponents = 5000;
        String result = reader.ImportData(data, size);
        Check(result.GetS() != nullptr && reader.droppedWarnings >= 0);
        Check(reader.version >= 0 && reader.version <= 9);
    }
    {
        // The engine knows the calendars 1 and 2 and a linked calendar 3 (another
        // installation's calendar 7), and asks for a confirmation on overlaps.
        MemoryImportEngine engine;
        engine.AddCalendar(1);
        engine.AddCalendar(2);
        engine.AddLinkedCalendar(3, "0F0E0D0C", 7);
        std::string firstResult, firstWarnings;
        std::vector<std::string> firstLog;
        MemoryImportEngine aheadEngine;
        aheadEngine.AddCalendar(1);
        aheadEngine.AddCalendar(2);
        aheadEngine.AddLinkedCalendar(3, "0F0E0D0C", 7);
        for (int pass = 0; pass < 4; ++pass) {
            // Pass 3 is pass 0 again, read ahead into the second store.
            KalImportVCal reader(pass == 3 ? &aheadEngine : &engine, pass == 1 ? 2 : 1);
            reader.limits.maxFileBytes = 1 << 20;
            reader.limits.maxLineBytes = 64 * 1024;
            reader.limits.maxComponents = 500;
            reader.askOnOverlap = 1;
            reader.deleteMode = pass == 2;
            reader.readAhead = pass == 3;
            reader.readAheadMinBytes = 1;
            String result = reader.ImportData(data, size);
            Check(result.GetS() != nullptr && reader.droppedWarnings >= 0);
            if (pass == 0) {
                firstResult = result.GetS();
                firstWarnings = reader.warnings.GetS();
                firstLog = engine.log;
            } else if (pass == 3) {
                Check(firstResult == result.GetS() && firstWarnings == reader.warnings.GetS());
                Check(firstLog == aheadEngine.log);
            }
        }
        for (const auto& [id, object] : engine.objects)
            Check(id > 0 && object && object->GetId() == id);
    }

    // The bytes as a zero-terminated text for the parsers that take one.
    std::string text(reinterpret_cast<const char*>(data), size > 4096 ? 4096 : size);
    const char* t = text.c_str();
    KalImportVCal reader(nullptr, 0);
    OmbraTerminW object;
    reader.ReadRecurrenceRule(object, XDatum(1, 1, 2024), t);
    Check(object.GetTypW() >= 0 && object.GetTypW() <= 6);
    ParseDuration(t);
    XDateTime dt = ParseDateTime(t);
    Check(!dt.IsValid() || (dt.GetYear() >= 1900 && dt.GetYear() <= 9999));
    for (int day = 0; day < 7; ++day) {
        int32_t ordinal = 0;
        FindByDay(t, day, &ordinal);
    }
    LeadingNumber(t);
    return 0;
}
