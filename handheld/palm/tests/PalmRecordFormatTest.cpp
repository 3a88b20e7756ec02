// The two record layouts byte for byte: golden records read and written back, fingerprints,
// the date range of the packed date, and malformed records refused.
#include "PalmDatebookRecord.h"
#include "PalmRecordBytes.h"
#include "PalmRecordList.h"
#include "PalmToDoRecord.h"
#include "TestData.h"

#include <gtest/gtest.h>

namespace {

// Checks the bytes of datebook and to-do records without any desktop object involved. Golden
// records are loaded from hex files, read with Unpack, compared field by field or by fingerprint,
// and written again with Pack, which must give the same bytes. The later tests cover the limits:
// dates the packed form cannot hold, records above the maximum size and malformed input, where a
// refusal must leave the record object as it was. The last test checks the list that keeps raw
// records.
std::vector<uint8_t> Golden(const char* name)
{
    auto bytes = LoadHexFile(std::string("palm/") + name);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::vector<uint8_t> Packed(const PalmRawRecord& d)
{
    return std::vector<uint8_t>(d.data, d.data + d.recordSize);
}

TEST(PalmDatebookFormat, FullRecordReadsEveryPartAndPacksBackByteForByte)
{
    auto bytes = Golden("datebook_full.hex");
    PalmDatebookRecord r;
    ASSERT_EQ(r.Unpack(bytes.data(), bytes.size(), false), 0);
    EXPECT_EQ(r.start, XTime(9, 30));
    EXPECT_EQ(r.end, XTime(10, 45));
    EXPECT_EQ(r.date, XDatum(18, 12, 2026));
    EXPECT_TRUE(r.alarm.present);
    EXPECT_EQ(r.alarm.advance, 15);
    EXPECT_EQ(r.alarm.unit, 0);
    EXPECT_TRUE(r.repeat.present);
    EXPECT_EQ(r.repeat.type, 2);
    EXPECT_EQ(r.repeat.endDate, XDatum(30, 6, 2027));
    EXPECT_EQ(r.repeat.frequency, 1);
    // Bits 1 and 5, Monday and Friday when Sunday is bit 0.
    EXPECT_EQ(r.repeat.repeatOn, 0x22);
    EXPECT_EQ(r.exceptionCount, 2);
    EXPECT_EQ(r.exceptions, (std::vector<uint8_t>{0xF5, 0x99, 0xF6, 0x21}));
    EXPECT_EQ(r.description, "Jour fixe");
    EXPECT_EQ(r.note, "Room 4");
    EXPECT_EQ(r.privateMark, 0);
    // The fingerprint joins the fields with x. Times are milliseconds since midnight plus 1, so
    // 9:30 gives 34200001 and 0 is left for no time. y or n tells whether alarm and repeat are
    // present, 34 is the weekday mask 0x22, and 9 and 6 are the lengths of the two texts, which
    // keep the border between them clear. The final n is the private mark. The exceptions do not
    // appear in it.
    EXPECT_EQ(r.Fingerprint(), "34200001x38700001x46372xy0x15xy2x46566x1x34x0x9x6xJour fixeRoom 4n");

    PalmRawRecord d;
    ASSERT_EQ(r.Pack(d), PalmPackOk);
    EXPECT_EQ(Packed(d), bytes);
    EXPECT_EQ(d.recordSize, d.bufferSize);
    EXPECT_EQ(d.attributes, 0);
}

TEST(PalmDatebookFormat, GoldenRecordsRoundTrip)
{
    for (const char* name : {"datebook_untimed.hex", "datebook_alarm_note.hex", "datebook_repeat_open.hex"}) {
        SCOPED_TRACE(name);
        auto bytes = Golden(name);
        PalmDatebookRecord r;
        // The private mark is not part of the bytes: it comes in as the last argument and goes out
        // in the attributes, while the bytes stay the same.
        ASSERT_EQ(r.Unpack(bytes.data(), bytes.size(), true), 0);
        EXPECT_EQ(r.privateMark, 1);
        PalmRawRecord d;
        ASSERT_EQ(r.Pack(d), PalmPackOk);
        EXPECT_EQ(Packed(d), bytes);
        EXPECT_EQ(d.attributes, PalmRecPrivate);
    }
}

TEST(PalmDatebookFormat, FieldsOfTheSmallerGoldenRecords)
{
    auto untimed = Golden("datebook_untimed.hex");
    PalmDatebookRecord r;
    ASSERT_EQ(r.Unpack(untimed.data(), untimed.size(), false), 0);
    EXPECT_FALSE(r.start.IsValid());
    EXPECT_FALSE(r.end.IsValid());
    EXPECT_FALSE(r.alarm.present);
    EXPECT_EQ(r.description, "Holiday");
    EXPECT_EQ(r.Fingerprint(), "0x0x46379xn0x0xn0x0x0x0x0x7x0xHolidayn");

    auto alarmNote = Golden("datebook_alarm_note.hex");
    // The same object is read into again, so the values of the record before must be replaced; the
    // empty description below shows that "Holiday" is gone.
    ASSERT_EQ(r.Unpack(alarmNote.data(), alarmNote.size(), true), 0);
    EXPECT_EQ(r.date, XDatum(31, 12, 2031));
    EXPECT_EQ(r.note, "a\r\nb");   // LF on the handheld, CR LF here
    EXPECT_EQ(r.description, "");
    EXPECT_EQ(r.alarm.unit, 1);
    EXPECT_EQ(r.alarm.advance, 5);
    // The CR counts in the note's length; the fingerprint ends with the private mark.
    EXPECT_EQ(r.Fingerprint().substr(r.Fingerprint().size() - 9), "0x4xa\r\nby");

    auto open = Golden("datebook_repeat_open.hex");
    ASSERT_EQ(r.Unpack(open.data(), open.size(), false), 0);
    EXPECT_EQ(r.date, XDatum(1, 1, 1904));
    // A repeat without an end is read as an invalid date, not as some last day.
    EXPECT_FALSE(r.repeat.endDate.IsValid());
    EXPECT_EQ(r.repeat.repeatOn, 28);
}

TEST(PalmDatebookFormat, EndWithoutValueMakesTheRecordUntimed)
{
    // The start of 9:00 is valid, but the end holds 0xFFFF. One missing time is enough to make the
    // whole record untimed, so the start is dropped too.
    const uint8_t bytes[] = {0x09, 0x00, 0xFF, 0xFF, 0xF5, 0x92, 0x00, 0x00};
    PalmDatebookRecord r;
    ASSERT_EQ(r.Unpack(bytes, sizeof bytes, false), 0);
    EXPECT_FALSE(r.start.IsValid());
    EXPECT_FALSE(r.end.IsValid());
}

TEST(PalmDatebookFormat, ExceptionsAreDroppedOnlyWhenCleared)
{
    auto bytes = Golden("datebook_full.hex");
    PalmDatebookRecord r;
    ASSERT_EQ(r.Unpack(bytes.data(), bytes.size(), false), 0);
    r.ClearExceptions();
    PalmRawRecord d;
    ASSERT_EQ(r.Pack(d), PalmPackOk);
    // Two bytes for the count and two for each of the 2 exceptions make 6. Reading and packing
    // alone keep them, as the round trips above show.
    EXPECT_EQ(d.recordSize, bytes.size() - 6);
    EXPECT_EQ(d.data[6], 0x74);   // the exceptions flag is gone
}

TEST(PalmToDoFormat, GoldenRecordsReadAndPackBack)
{
    auto due = Golden("todo_due.hex");
    PalmToDoRecord t;
    ASSERT_EQ(t.Unpack(due.data(), due.size()), 0);
    EXPECT_EQ(t.dueDate, XDatum(18, 12, 2026));
    EXPECT_EQ(t.priority, 2);
    EXPECT_EQ(t.description, "Call\r\nBob");
    EXPECT_EQ(t.note, "");
    // Due date, priority and the lengths of both texts, then the texts. The 9 counts the CR that
    // was added on reading; packing removes it again.
    EXPECT_EQ(t.Fingerprint(), "46372x2x9x0xCall\r\nBob");
    PalmRawRecord d;
    ASSERT_EQ(t.Pack(d), PalmPackOk);
    EXPECT_EQ(Packed(d), due);

    auto done = Golden("todo_done_nodue.hex");
    ASSERT_EQ(t.Unpack(done.data(), done.size()), 0);
    EXPECT_FALSE(t.dueDate.IsValid());
    // Bit 0x80 marks the task as completed and the rest is priority 1. The fingerprint shows the
    // whole byte as 129, so completing a task changes it.
    EXPECT_EQ(t.priority, 0x81);
    EXPECT_EQ(t.note, "x");
    EXPECT_EQ(t.Fingerprint(), "0x129x0x1xx");
    // A leftover value from earlier use; Pack has to overwrite the attributes and not add to them.
    d.attributes = 0x55;
    ASSERT_EQ(t.Pack(d), PalmPackOk);
    EXPECT_EQ(Packed(d), done);
    EXPECT_EQ(d.attributes, 0);
}

TEST(PalmToDoFormat, NewRecordHasPriorityOneAndResetKeepsTheRest)
{
    PalmToDoRecord t;
    EXPECT_EQ(t.priority, 1);
    t.priority = 0x85;
    t.description = "x";
    t.Reset();
    EXPECT_EQ(t.priority, 1);
    // Reset puts back the priority together with its completed bit and leaves the text alone.
    EXPECT_EQ(t.description, "x");
}

TEST(PalmRecordDates, PackedDateRangeEndsWith2031)
{
    uint16_t w = 0;
    EXPECT_TRUE(PalmBytes::PackDate(XDatum(31, 12, 2031), w));
    // The year counts from 1904 in the upper 7 bits, followed by 4 bits for the month and 5 for
    // the day. For 31 December 2031 that is 127 * 512 + 12 * 32 + 31 = 0xFF9F. 127 is the largest
    // year that fits, which is why the range ends there.
    EXPECT_EQ(w, 0xFF9F);
    EXPECT_TRUE(PalmBytes::PackDate(XDatum(1, 1, 1904), w));
    EXPECT_EQ(w, 0x0021);
    // A known value, so the check further down can show that the refused dates left the output
    // untouched.
    w = 0x1234;
    EXPECT_FALSE(PalmBytes::PackDate(XDatum(1, 1, 2032), w));
    EXPECT_FALSE(PalmBytes::PackDate(XDatum(31, 12, 1903), w));
    EXPECT_FALSE(PalmBytes::PackDate(XDatum(), w));
    EXPECT_EQ(w, 0x1234);

    // A record is never written with a year that does not fit: it is refused whole.
    PalmDatebookRecord r;
    r.date = XDatum(1, 1, 2032);
    PalmRawRecord d;
    EXPECT_EQ(r.Pack(d), PalmPackDateOutOfRange);
    EXPECT_EQ(d.data, nullptr);
    r.date = XDatum(31, 12, 2031);
    r.repeat.present = true;
    // The record's own date fits this time; an end of the repeat that is out of range is enough
    // for a refusal.
    r.repeat.endDate = XDatum(2, 1, 2032);
    EXPECT_EQ(r.Pack(d), PalmPackDateOutOfRange);
    PalmToDoRecord t;
    t.dueDate = XDatum(5, 3, 2040);
    EXPECT_EQ(t.Pack(d), PalmPackDateOutOfRange);
    // After three refusals in a row, no buffer has been attached to the raw record.
    EXPECT_EQ(d.data, nullptr);
}

TEST(PalmRecordFormat, OversizedRecordsAreRefused)
{
    PalmToDoRecord t;
    // The note alone fills the maximum, so the head and the closing zero bytes push the record
    // over it.
    t.note.assign(PalmMaxRecordSize, 'n');
    PalmRawRecord d;
    EXPECT_EQ(t.Pack(d), PalmPackTooLarge);
    PalmDatebookRecord r;
    r.date = XDatum(1, 1, 2026);
    r.note.assign(PalmMaxRecordSize - 8, 'n');   // 8 head + text + its zero byte: one too many
    EXPECT_EQ(r.Pack(d), PalmPackTooLarge);
    // One character less gives exactly the maximum, which is still allowed. An empty description
    // takes no byte in this layout.
    r.note.pop_back();
    EXPECT_EQ(r.Pack(d), PalmPackOk);
    EXPECT_EQ(d.recordSize, PalmMaxRecordSize);
}

struct Malformed {
    const char* what;
    std::vector<uint8_t> bytes;
};

TEST(PalmDatebookFormat, MalformedRecordsAreRefusedAndChangeNothing)
{
    const Malformed cases[] = {
        {"empty", {}},
        {"head cut", {0x09, 0x00, 0x0A, 0x00, 0xF5, 0x92, 0x00}},
        {"alarm beyond the end", {0x09, 0x00, 0x0A, 0x00, 0xF5, 0x92, 0x40, 0x00, 0x05}},
        {"repeat beyond the end", {0x09, 0x00, 0x0A, 0x00, 0xF5, 0x92, 0x20, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0x01}},
        {"exception count beyond the end", {0x09, 0x00, 0x0A, 0x00, 0xF5, 0x92, 0x08, 0x00, 0x7F, 0xFF, 0xF5, 0x99}},
        {"exception count cut", {0x09, 0x00, 0x0A, 0x00, 0xF5, 0x92, 0x08, 0x00, 0x00}},
        {"description without end", {0x09, 0x00, 0x0A, 0x00, 0xF5, 0x92, 0x04, 0x00, 'a', 'b'}},
        {"note without end", {0x09, 0x00, 0x0A, 0x00, 0xF5, 0x92, 0x14, 0x00, 'a', 0x00, 'b'}},
        {"note flag without bytes", {0x09, 0x00, 0x0A, 0x00, 0xF5, 0x92, 0x10, 0x00}},
        {"month 13", {0x09, 0x00, 0x0A, 0x00, 0xF5, 0xB2, 0x00, 0x00}},
        {"day 0", {0x09, 0x00, 0x0A, 0x00, 0xF5, 0x80, 0x00, 0x00}},
        {"minute 60", {0x09, 0x3C, 0x0A, 0x00, 0xF5, 0x92, 0x00, 0x00}},
        {"hour 25", {0x19, 0x00, 0x0A, 0x00, 0xF5, 0x92, 0x00, 0x00}},
        {"repeat end month 0",
         {0x09, 0x00, 0x0A, 0x00, 0xF5, 0x92, 0x20, 0x00, 0x01, 0x00, 0xF6, 0x01, 0x01, 0x00, 0x00, 0x00}},
    };
    // Each case starts from a fully filled object, so a partly applied read would show up in one
    // of its fields.
    auto golden = Golden("datebook_full.hex");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PalmDatebookRecord r;
        ASSERT_EQ(r.Unpack(golden.data(), golden.size(), false), 0);
        const std::string before = r.Fingerprint();
        // The private argument differs from the one used for the golden record. Since the
        // fingerprint ends with that mark, it also shows that a refused read does not take it
        // over.
        EXPECT_EQ(r.Unpack(c.bytes.data(), c.bytes.size(), true), -1);
        EXPECT_EQ(r.Fingerprint(), before);
        // Checked separately because the fingerprint does not cover the exceptions.
        EXPECT_EQ(r.exceptionCount, 2);
    }
}

TEST(PalmToDoFormat, MalformedRecordsAreRefusedAndChangeNothing)
{
    // This layout has no flags for its texts: both zero bytes must be there even when description
    // and note are empty, which makes 5 bytes the shortest record.
    const Malformed cases[] = {
        {"empty", {}},
        {"no priority", {0xF5, 0x92}},
        {"no description", {0xF5, 0x92, 0x01}},
        {"description without end", {0xF5, 0x92, 0x01, 'a'}},
        {"no note", {0xF5, 0x92, 0x01, 'a', 0x00}},
        {"note without end", {0xF5, 0x92, 0x01, 0x00, 'n'}},
        {"due date month 0", {0xF4, 0x01, 0x01, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PalmToDoRecord t;
        t.description = "kept";
        EXPECT_EQ(t.Unpack(c.bytes.data(), c.bytes.size()), -1);
        EXPECT_EQ(t.description, "kept");
    }
}

TEST(PalmRecordList, KeepsOwnCopiesAndFindsTheFirstOfAnId)
{
    PalmRecordList list;
    std::vector<uint8_t> bytes = {1, 2, 3};
    PalmRawRecord d;
    d.data = bytes.data();
    d.recordSize = 3;
    d.bufferSize = 65535;
    for (uint32_t i = 0; i < 2500; ++i) {
        // Ids run from 1 to 2000 and then start again, so 1 to 500 occur twice. Id 7 is at index 6
        // and again at 2006, and Find must return the first.
        d.recordId = i % 2000 + 1;
        bytes[0] = uint8_t(i);
        list.Add(d);
    }
    bytes[1] = 9;   // the list's copies do not follow the caller's buffer
    ASSERT_EQ(list.Count(), 2500u);
    const PalmRawRecord* found = list.Find(7);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, &list.Get(6));
    EXPECT_EQ(found->data[1], 2);
    // The copy is only as large as the record, not the 65535 bytes given for the source buffer.
    EXPECT_EQ(found->bufferSize, 3u);
    EXPECT_EQ(list.Find(2001), nullptr);
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
}

}   // namespace
