// Export, then import with the system's own reader (KalImportVCal): every field that the
// formats carry comes back.
#include <gtest/gtest.h>

#include <vector>

#include "ICalValueParsers.h"
#include "KalExportLine.h"
#include "KalExportUid.h"
#include "KalExportVCalFixtures.h"
#include "KalImportVCal.h"

using namespace kalexport_test;

namespace {

// A reader that keeps what it builds instead of storing it.
class KeepingReader : public KalImportVCal {
public:
    // The trigger stays raw text here; ApplyAlarm turns it into a reminder later. The -1 in
    // sequence shows a SEQUENCE that was never filled in, since the fixtures write 4.
    struct Kept {
        KalObjectType kind = KalObjectTermin;
        std::unique_ptr<OmbraObject> object;
        std::string uid, trigger, triggerRelated, triggerValue;
        int32_t sequence = -1, ask = 0, status = 0;
        XDateTime lastModified;
        int hasAlarm = 0;
    };
    KeepingReader() : KalImportVCal(nullptr, 0) {}
    std::vector<Kept> kept;

protected:
    String ImportObject(ComponentProperties& p) override
    {
        Kept k;
        String error;
        // Only a failed build is turned away. Objects are kept in file order, and the tests rely
        // on that when they compare by index.
        if (BuildObject(p, k.object, k.kind, error) == KalStepFailed)
            return error;
        if (p.uid)
            k.uid = p.uid->GetValueText();
        if (p.trigger) {
            k.hasAlarm = 1;
            k.trigger = p.trigger->GetValueText();
            k.triggerRelated = p.trigger->GetParameter("RELATED").GetS();
            k.triggerValue = p.trigger->GetParameter("VALUE").GetS();
        }
        k.sequence = p.sequence;
        // The writer's own confirmation property wins; the state derived from STATUS counts only
        // where that value is 0.
        k.ask = p.askValue ? p.askValue : p.statusCode;
        k.lastModified = p.lastModified;
        kept.push_back(std::move(k));
        return String();
    }
};

// The reminder that the import makes of the VALARM (the unit table of relative reminders).
void ApplyAlarm(const KeepingReader::Kept& k, OmbraObject& o)
{
    // Works on the imported object and has to run before it is compared, because the comparison
    // includes the reminder.
    OmbraErinnerung& e = o.GetErinnerung();
    if (!k.hasAlarm) {
        e.SetValid(0);
        return;
    }
    // The flag exists for tasks, single or recurring, so the kind is checked before the cast.
    // Without RELATED=END the reminder counts from the start.
    if (k.kind == KalObjectAufgabe || k.kind == KalObjectAufgabeW)
        static_cast<OmbraAufgabe&>(o).SetAlarmBis(k.triggerRelated == "END");
    if (k.triggerValue == "DATE-TIME") {
        XDateTime dt = ParseDateTime(k.trigger.c_str());
        e.SetValid(1);
        e.SetTyp(1);
        e.SetMode(0);
        e.SetParam(0);
        e.SetDatum(dt.GetDatum());
        e.SetZeitEntered(dt.GetTime());
        e.SetZeit(dt.GetTime());
        // A single object's reminder gets its date from the object's start. ExpectSame does the
        // same to the original, so both sides hold a worked-out date; a series is left without one
        // on both sides.
        if (!o.IsWiederkehrend())
            e.CalculateDatum(o.GetBaseDate(), o.GetBaseTime());
        return;
    }
    // The duration is in seconds and negative before the start: -PT15M gives -900, and the
    // reminder keeps the amount, 900.
    int32_t s = ParseDuration(k.trigger.c_str());
    if (s < 0)
        s = -s;
    e.SetValid(1);
    e.SetTyp(0);
    e.SetZeitEntered(XTime(0, 0));
    // Tried from the largest unit down, index 0 to 3 giving mode 4 to 1. Two days are 172800 s:
    // not a multiple of 2419200 or 604800, but of 86400, so mode 2 and param 2. With 900 s nothing
    // matches and the 15 minutes set before the loop stay. An original of 60 minutes would come
    // back as 1 hour, so reminders in these tests must use the largest unit that fits.
    const int32_t units[] = {2419200, 604800, 86400, 3600};
    e.SetMode(0);
    e.SetParam(s / 60);
    for (int i = 0; i < 4; ++i) {
        if (s % units[i] == 0) {
            e.SetMode(4 - i);
            e.SetParam(s / units[i]);
            break;
        }
    }
    if (!o.IsWiederkehrend())
        e.CalculateDatum(o.GetBaseDate(), o.GetBaseTime());
}

std::vector<KeepingReader::Kept> ExportImport(const std::vector<const OmbraObject*>& objects, int format,
                                              std::string* text = nullptr)
{
    KalExportVCal w;
    EXPECT_EQ(w.OpenMemory(format), 1);
    for (const OmbraObject* o : objects)
        EXPECT_EQ(w.WriteObject(*o, Kal, UniqueId(), 0), 1) << w.GetErrorText();
    EXPECT_EQ(w.CloseFile(), 1);
    KeepingReader reader;
    // A reference into the writer, which therefore has to outlive the import.
    const std::string& bytes = w.GetMemoryText();
    String result = reader.ImportData(bytes.data(), bytes.size());
    EXPECT_EQ(result.Length(), 0) << result.GetS();
    // A warning fails the test too: the reader must understand the whole file, not just get
    // through it. The bytes are printed with it.
    EXPECT_EQ(reader.warnings.Length(), 0) << reader.warnings.GetS() << "\n" << bytes;
    EXPECT_EQ(reader.version, format);
    if (text)
        *text = bytes;
    // The move has to be spelled out, as kept is a member and not a local variable; a copy would
    // not compile because of the unique_ptr in Kept.
    return std::move(reader.kept);
}

// The fields the files do not carry: member number, the calendar list (the importer enters
// the object in a calendar of its own choosing), import status and external references.
constexpr int32_t NotCarried = 0x01 | 0x20 | 0x200 | 0x400;

void ExpectSame(const OmbraObject& stored, KeepingReader::Kept& k, int format)
{
    ASSERT_TRUE(k.object);
    // The object as the engine keeps it: a single object's reminder worked out from its start.
    std::unique_ptr<OmbraObject> copy = stored.GetCopy();
    // The reminder's date is worked out on a copy because the stored object is const.
    if (!copy->IsWiederkehrend())
        copy->GetErinnerung().CalculateDatum(copy->GetBaseDate(), copy->GetBaseTime());
    const OmbraObject& original = *copy;
    EXPECT_EQ(k.kind, original.GetKalObjectType());
    ApplyAlarm(k, *k.object);
    // Compare gives one bit per differing group of fields; the bits that a file cannot bring back
    // are masked out before the check.
    int32_t diff = original.Compare(*k.object) & ~NotCarried;
    EXPECT_EQ(diff, 0) << "differing fields 0x" << std::hex << diff;
    // Bit 2 is the note. The mask alone would not show where two long texts part, so both are
    // printed.
    if (diff & 2) {
        EXPECT_STREQ(original.GetNotiz(), k.object->GetNotiz());
    }
    EXPECT_EQ(k.uid, MakeOwnUid(original.GetId(), Kal, UniqueId().GetS()));
    EXPECT_EQ(k.sequence, original.GetSeqNoChange());
    EXPECT_EQ(k.ask, original.GetIdList().GetAsk(Kal));
    XDateTime lm(original.GetLastModifiedDate(), original.GetLastModifiedTime());
    // The exported time has whole seconds, so milliseconds are cut from the original before the
    // comparison.
    lm.CutMS();
    EXPECT_TRUE(k.lastModified == lm);
}

class KalExportVCalRoundTrip : public ::testing::TestWithParam<int> {};

// Runs every test of the suite once per format; the generated names show the format instead of an
// index.
INSTANTIATE_TEST_SUITE_P(Formats, KalExportVCalRoundTrip,
                         ::testing::Values(int(KalExportVCal::ICalendar20), int(KalExportVCal::VCalendar10)),
                         [](const auto& info) { return info.param == 2 ? "ICalendar20" : "VCalendar10"; });

}   // namespace

TEST_P(KalExportVCalRoundTrip, SingleObjectsKeepTheirFields)
{
    // A zone one hour ahead of UTC in winter: a conversion missing on one side, such as for the
    // fixed 08:30 reminder, shows as a difference. The rule is spelled out in the string, so no
    // zone database is needed.
    ZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
    auto t = MakeAppointment();
    auto e = MakeEvent();
    auto a = MakeTask();
    // A done task, one-day event, appointment to the end of the day.
    auto a2 = std::make_unique<OmbraAufgabe>();
    // Has a due date but no begin, so the start must stay empty on the way back.
    SetCommon(*a2, 77, 0);
    a2->SetBis(XDatum(9, 1, 2027));
    a2->SetErledigt(1);
    a2->SetPrioritaet(9);
    a2->SetText(String("Due only, done"));
    auto e2 = std::make_unique<OmbraEreignis>();
    SetCommon(*e2, 78, 0);
    // First and last day are the same. The file gives the end as the day after, here 1 January
    // 2027, and the reader has to take that day off again across the year.
    e2->SetVon(XDatum(31, 12, 2026));
    e2->SetBis(XDatum(31, 12, 2026));
    auto t2 = std::make_unique<OmbraTermin>();
    SetCommon(*t2, 79, 2);
    t2->SetDatum(XDatum(29, 2, 2028));
    t2->SetVon(XTime(23, 15));
    // The end of the day is a special value and not a clock time. It is written as midnight of the
    // next day, here 1 March 2028, and must come back as the special value.
    XTime endOfDay;
    endOfDay.SetValue(XTime::EndOfDay);
    t2->SetBis(endOfDay);
    // Far beyond one physical line, so the note also goes through folding and unfolding.
    t2->SetNotiz(std::string(3000, 'n').c_str());
    SetRelativeReminder(*t2, 3, 1);
    std::vector<const OmbraObject*> all = {t.get(), e.get(), a.get(), a2.get(), e2.get(), t2.get()};
    auto kept = ExportImport(all, GetParam());
    ASSERT_EQ(kept.size(), all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectSame(*all[i], kept[i], GetParam());
    }
}

TEST_P(KalExportVCalRoundTrip, EveryRecurrenceKindComesBack)
{
    ZoneScope zone("UTC0");
    // Every begin is an occurrence of its rule, so the series comes back field for field.
    const Rule rules[] = {
        {0, 3, 0, 0, XDatum(2, 12, 2026), XDatum(), 0},
        {1, 0, 0, 0, XDatum(2, 12, 2026), XDatum(31, 1, 2027), 0},
        {2, 2, 1 | 4 | 16, 0, XDatum(2, 12, 2026), XDatum(), 12},
        {3, 31, 2, 0, XDatum(31, 12, 2026), XDatum(), 0},
        {4, 4, 4, 1, XDatum(25, 12, 2026), XDatum(), 6},
        {4, 2, 6, 2, XDatum(20, 12, 2026), XDatum(), 0},
        {5, 24, 11, 0, XDatum(24, 12, 2026), XDatum(24, 12, 2036), 0},
        {6, 0, 3, 10, XDatum(5, 11, 2026), XDatum(), 0},
    };
    std::vector<std::unique_ptr<OmbraObject>> objects;
    for (const Rule& r : rules) {
        auto t = MakeRecurringAppointment(r);
        t->SetLastErledigtWied(XDatum(9, 12, 2026));
        SetRelativeReminder(*t, 1, 2);
        objects.push_back(std::move(t));
        auto e = std::make_unique<OmbraEreignisW>();
        // Ids repeat, as two rules have typ 4 and the appointments all use 4004. That does no harm
        // here: the reader keeps each component by itself, and the results are matched by
        // position.
        SetCommon(*e, 5000 + r.typ, 1);
        ApplyRule(*e, r);
        // In a series the end field holds a length in days instead of a date, so the raw value 2
        // is a two-day event.
        XDatum len;
        len.SetValue(2);
        e->SetBis(len);
        e->SetText(String("Series event"));
        objects.push_back(std::move(e));
        auto a = std::make_unique<OmbraAufgabeW>();
        SetCommon(*a, 6000 + r.typ, 3);
        ApplyRule(*a, r);
        XDatum one;
        one.SetValue(1);
        a->SetBis(one);
        a->SetText(String("Series task"));
        a->SetPrioritaet(1);
        objects.push_back(std::move(a));
    }
    std::vector<const OmbraObject*> all;
    for (const auto& o : objects)
        all.push_back(o.get());
    std::string text;
    auto kept = ExportImport(all, GetParam(), &text);
    ASSERT_EQ(kept.size(), all.size()) << text;
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectSame(*all[i], kept[i], GetParam());
    }
}

TEST_P(KalExportVCalRoundTrip, TextsWithEveryByteComeBack)
{
    ZoneScope zone("UTC0");
    // Every byte but 0 and the controls that a TEXT value cannot hold; line breaks as CR LF.
    // iCalendar 2.0 writes the five bytes that Windows-1252 leaves undefined as the C1 controls
    // of the same number, which the reader takes as characters the code page cannot hold ("?"),
    // so they travel in vCalendar 1.0 only.
    const bool utf8 = GetParam() == KalExportVCal::ICalendar20;
    std::string note;
    for (int b = 1; b < 256; ++b) {
        if ((b < 0x20 && b != '\t') || b == 0x7F)
            continue;
        if (utf8 && (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D))
            continue;
        note += char(b);
        if (b % 40 == 0)
            note += "\r\n";
    }
    // Takes the ASCII start and the upper end of the byte range, with line breaks from both, so
    // the summary is tested with the same kinds of bytes as the note.
    std::string summary = note.substr(0, 60) + note.substr(note.size() - 120);
    OmbraTermin t;
    SetCommon(t, 91, 0);
    t.SetDatum(XDatum(3, 3, 2027));
    t.SetVon(XTime(7, 0));
    t.SetBis(XTime(8, 0));
    t.SetNotiz(note.c_str());
    t.SetText(String(summary.c_str()));
    auto kept = ExportImport({&t}, GetParam());
    ASSERT_EQ(kept.size(), 1u);
    ExpectSame(t, kept[0], GetParam());
}
