// The clipboard block of the two formats "QuOmbra-Object" and "QuOmbra-Aufgabe", and what a
// pasted task becomes.
#include <gtest/gtest.h>

#include "GoldenFiles.h"
#include "KalClipboardBlock.h"
#include "KalPasteRules.h"
#include "ObjectFixtures.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The head of a block: cut flag and n, spelt out byte by byte.
Bytes Block(int32_t flag, int32_t n, const Bytes& stream)
{
    // Both head values are written low byte first, four bytes each, so the stream always begins at
    // offset 8: n = 300 (0x12C) becomes 2C 01 00 00. The value is turned unsigned before the
    // shift, so that -1 becomes FF FF FF FF. n is not checked against the stream, which lets the
    // refusal tests state a wrong length.
    Bytes b;
    for (int32_t value : {flag, n})
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<unsigned char>(static_cast<uint32_t>(value) >> (8 * i)));
    b.insert(b.end(), stream.begin(), stream.end());
    return b;
}

// Returns Decode's result code and hands object and cut straight through. A block from Block() has
// grown by push_back and may own spare capacity; decoding a fresh copy makes a read past the last
// byte visible.
int Decode(KalClipboardFormat format, const Bytes& block, std::unique_ptr<OmbraObject>& object, int32_t* cut = nullptr)
{
    const Bytes copy = block;   // exactly sized for the sanitizers
    return KalClipboardBlock::Decode(format, copy.data(), copy.size(), object, cut);
}

// Ties a golden stream to the fixture that must encode to exactly these bytes. typeByte is
// expected at offset 1 of the stream, which is offset 9 of the whole block.
struct ClassCase {
    const char* golden;   // the version 3 stream under testdata/objects/
    std::function<std::unique_ptr<OmbraObject>()> make;
    KalClipboardFormat format;
    int typeByte;
};

// Built once, on the first call. The fixtures are stored as functions, so each test run gets a
// fresh object. Appointments and events, plain or recurring, belong to the object format; both
// kinds of task have the Aufgabe format.
const std::vector<ClassCase>& Classes()
{
    static const std::vector<ClassCase> cases = {
        {"termin_v3", [] { return std::unique_ptr<OmbraObject>(MakeMeeting()); }, KalClipboardObjectFormat, 7},
        {"terminw_v3", [] { return std::unique_ptr<OmbraObject>(MakeStandup()); }, KalClipboardObjectFormat, 9},
        {"ereignis_v3", [] { return std::unique_ptr<OmbraObject>(MakeHolidays()); }, KalClipboardObjectFormat, 6},
        {"ereignisw_v3", [] { return std::unique_ptr<OmbraObject>(MakeBirthday()); }, KalClipboardObjectFormat, 10},
        {"aufgabe_v3", [] { return std::unique_ptr<OmbraObject>(MakeDigitsTask()); }, KalClipboardAufgabeFormat, 5},
        {"aufgabew_v3", [] { return std::unique_ptr<OmbraObject>(MakeRent()); }, KalClipboardAufgabeFormat, 8},
    };
    return cases;
}

// The names are spelt out here instead of taken from a constant, so a change to either string in
// the code fails this test.
TEST(ClipboardBlock, FormatNamesAreTheRegisteredOnes)
{
    EXPECT_STREQ(KalClipboardBlock::FormatName(KalClipboardObjectFormat), "QuOmbra-Object");
    EXPECT_STREQ(KalClipboardBlock::FormatName(KalClipboardAufgabeFormat), "QuOmbra-Aufgabe");
}

TEST(ClipboardBlock, CopyAndCutBlocksOfEveryClassAreTheGoldenBytes)
{
    for (const ClassCase& c : Classes()) {
        const Bytes stream = LoadGolden(c.golden);
        // Guards the table itself: a golden file paired with the wrong class stops here and not in
        // a long byte comparison below.
        ASSERT_EQ(stream[1], c.typeByte) << c.golden;
        const auto object = c.make();
        EXPECT_EQ(KalClipboardBlock::FormatOf(object->GetKalObjectType()), c.format) << c.golden;
        // The cut flag may change only the first four bytes; n and the stream behind it must be
        // the same for copy and cut.
        for (int cut : {0, 1}) {
            Bytes block;
            ASSERT_EQ(KalClipboardBlock::Encode(*object, cut, block), KalClipboardOk) << c.golden;
            EXPECT_EQ(block, Block(cut, static_cast<int32_t>(stream.size()), stream)) << c.golden << " cut " << cut;

            std::unique_ptr<OmbraObject> read;
            // -7 is neither of the two flags used, so a Decode that never writes the flag cannot
            // pass by chance.
            int32_t flag = -7;
            ASSERT_EQ(Decode(c.format, block, read, &flag), KalClipboardOk) << c.golden;
            EXPECT_EQ(flag, cut);
            EXPECT_EQ(read->GetKalObjectType(), object->GetKalObjectType());
            EXPECT_EQ(read->Compare(*object), 0) << c.golden;
        }
    }
    // One block written out whole, head and stream, as a file of its own.
    Bytes block;
    // The expected bytes come from a file that includes the head, so this check does not depend on
    // Block() building the head correctly.
    ASSERT_EQ(KalClipboardBlock::Encode(*MakeDigitsTask(), 1, block), KalClipboardOk);
    EXPECT_EQ(block, LoadGolden("clipboard_aufgabe_cut"));
}

TEST(ClipboardBlock, TheDesktopsOwnDataTravel)
{
    // Ids, calendar list with confirmation states, external references: what a cut needs.
    const auto desktop = MakeDesktopTermin();
    Bytes block;
    ASSERT_EQ(KalClipboardBlock::Encode(*desktop, 1, block), KalClipboardOk);
    std::unique_ptr<OmbraObject> read;
    // No cut pointer is given here: Decode gets null for it and must still succeed.
    ASSERT_EQ(Decode(KalClipboardObjectFormat, block, read), KalClipboardOk);
    EXPECT_EQ(read->Compare(*desktop), 0);
    // Compare returns 0 for objects that differ only in their ids, so the id needs a check of its
    // own.
    EXPECT_EQ(read->GetId(), desktop->GetId());
    EXPECT_EQ(read->GetExternalRefCount(), desktop->GetExternalRefCount());
    // Makes sure the fixture has calendars at all; with an empty list the comparison above would
    // say nothing about them.
    EXPECT_GT(read->GetIdList().GetCount(), 0);
}

TEST(ClipboardBlock, RefusedBlocksLeaveNothing)
{
    const Bytes task = LoadGolden("aufgabe_v3");
    const int32_t n = static_cast<int32_t>(task.size());
    // The block the rows start from would decode in the task format; a row then spoils the head,
    // the length, the format or a stream byte.
    const Bytes good = Block(0, n, task);
    struct Refusal {
        const char* what;
        Bytes block;
        KalClipboardFormat format;
        int result;
    };
    // The last byte is gone but n still counts it, so n reaches one byte past the data.
    const Bytes truncated(good.begin(), good.end() - 1);
    Bytes wrongByte = good;
    // Offset 9 is the 8 bytes of the head plus 1: the type byte, which is 5 in this golden file.
    wrongByte[9] = 4;   // a recurrence block begins no object
    Bytes damaged = good;
    damaged[8 + 2] = 0x11;   // block 1 does not begin where it must
    // The expected codes separate two cases. When n cannot fit the block, or is too small for a
    // stream, the answer is TooShort. With n - 1 the block is large enough, but the reader may use
    // one byte less than the stream needs, so the answer is BadStream.
    const std::vector<Refusal> refusals = {
        {"empty", {}, KalClipboardAufgabeFormat, KalClipboardTooShort},
        {"head only", Bytes(good.begin(), good.begin() + 8), KalClipboardAufgabeFormat, KalClipboardTooShort},
        {"seven bytes", Bytes(good.begin(), good.begin() + 7), KalClipboardAufgabeFormat, KalClipboardTooShort},
        {"n past the end", truncated, KalClipboardAufgabeFormat, KalClipboardTooShort},
        {"n negative", Block(0, -1, task), KalClipboardAufgabeFormat, KalClipboardTooShort},
        {"n below 2", Block(0, 1, task), KalClipboardAufgabeFormat, KalClipboardTooShort},
        {"n huge", Block(0, 0x7FFFFFFF, task), KalClipboardAufgabeFormat, KalClipboardTooShort},
        {"task in the object format", good, KalClipboardObjectFormat, KalClipboardBadType},
        {"appointment in the task format", Block(0, 0, {}), KalClipboardAufgabeFormat, KalClipboardTooShort},
        {"foreign type byte", wrongByte, KalClipboardAufgabeFormat, KalClipboardBadType},
        {"stream that does not read", damaged, KalClipboardAufgabeFormat, KalClipboardBadStream},
        {"n shorter than the stream", Block(0, n - 1, task), KalClipboardAufgabeFormat, KalClipboardBadStream},
    };
    for (const Refusal& r : refusals) {
        // The pointer starts with an object in it, so the test shows that a refusal clears it and
        // does not just leave it alone. The flag must keep its 42: it is written only on success.
        std::unique_ptr<OmbraObject> read = MakeRent();
        int32_t flag = 42;
        EXPECT_EQ(Decode(r.format, r.block, read, &flag), r.result) << r.what;
        EXPECT_FALSE(read) << r.what;
        EXPECT_EQ(flag, 42) << r.what;
    }
    // The counterpart of the task in the object format: a complete appointment stream, type byte
    // 7, offered as a task. Length and content are in order, so the type alone decides.
    const Bytes meeting = LoadGolden("termin_v3");
    std::unique_ptr<OmbraObject> read;
    EXPECT_EQ(Decode(KalClipboardAufgabeFormat, Block(0, static_cast<int32_t>(meeting.size()), meeting), read),
              KalClipboardBadType);
    // Called directly, because the helper always passes the data of a vector. The stated size of
    // 300 would be enough for a head, so the null pointer itself must lead to the refusal.
    EXPECT_EQ(KalClipboardBlock::Decode(KalClipboardAufgabeFormat, nullptr, 300, read), KalClipboardTooShort);
}

TEST(ClipboardBlock, ALargerBlockAndAnyNonzeroFlagAreAccepted)
{
    // The memory manager may round a block up; a flag other than 0 is a cut.
    const Bytes task = LoadGolden("aufgabe_v3");
    Bytes block = Block(-5, static_cast<int32_t>(task.size()), task);
    // Sixteen filler bytes behind the stream. Decode has to take the length from n and not from
    // the size of the block, or the filler would be read as part of the task.
    block.resize(block.size() + 16, 0xEE);
    std::unique_ptr<OmbraObject> read;
    int32_t flag = 0;
    ASSERT_EQ(Decode(KalClipboardAufgabeFormat, block, read, &flag), KalClipboardOk);
    // The flag comes back as it was stored and is not reduced to 1, so a caller has to test for
    // nonzero.
    EXPECT_EQ(flag, -5);
    EXPECT_EQ(read->Compare(*MakeDigitsTask()), 0);
}

// ---- the paste of a task ------------------------------------------------------------------------

std::unique_ptr<OmbraAufgabe> StoredTask()
{
    // A task with the data that a copy and a cut treat differently: an id, a confirmation mark and
    // an external reference. SetAsk has to follow AddId, since it refuses a calendar that is not
    // in the list.
    auto task = MakeDigitsTask();   // 4 to 8 March 2002
    task->SetId(500, 0);
    task->GetIdList().AddId(101);
    task->GetIdList().AddId(102);
    task->GetIdList().SetAsk(102, 2, 7);
    OmbraObject::ExternalRef ref;
    ref.SetText("uid-1");
    ref.Kind = 1;
    task->AddExternalRef(ref);
    return task;
}

TEST(TaskPaste, ACopyIsANewTaskOnTheCurrentDateWithItsLength)
{
    const auto pasted = StoredTask();
    const XDatum today = Day(2002, 4, 29);
    // The 0 means copy, and 900 is the id the new task has to take.
    const auto result = KalPasteAufgabe(*pasted, 0, today, 900);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->GetId(), 900);
    EXPECT_EQ(result->GetLinkedKalId(), 0);
    EXPECT_EQ(result->GetVon(), today);
    // The length is kept: 4 to 8 March is a distance of 4 days, and 29 April plus 4 days is 3 May.
    EXPECT_EQ(result->GetBis(), Day(2002, 5, 3));
    EXPECT_EQ(result->GetExternalRefCount(), 0);
    ASSERT_EQ(result->GetIdList().GetCount(), 2);   // the task pane keeps the calendar list
    // Calendar 102 stays in the list but loses its mark 2; the confirmation belonged to the
    // original task.
    EXPECT_EQ(result->GetIdList().GetAsk(102), 0);
    // The three masked kinds of change are allowed and are checked one by one above. Any other
    // bit, such as text, type or reminder, would mean that the copy lost something.
    EXPECT_EQ(result->Compare(*pasted) & ~(KalChangeDate | KalChangeCalendars | KalChangeExternalRefs), 0);
    // The pasted object itself is untouched.
    EXPECT_EQ(pasted->GetId(), 500);
    EXPECT_EQ(pasted->GetVon(), Day(2002, 3, 4));
}

TEST(TaskPaste, ACutMovesTheSameTask)
{
    const auto pasted = StoredTask();
    const auto result = KalPasteAufgabe(*pasted, 1, Day(2002, 4, 29), 900);
    ASSERT_TRUE(result);
    // The offered id 900 is not used: a cut keeps 500, and with it the references and the
    // confirmation marks.
    EXPECT_EQ(result->GetId(), 500);
    EXPECT_EQ(result->GetExternalRefCount(), 1);
    EXPECT_EQ(result->GetIdList().GetAsk(102), 2);
    // No mask here: the dates must have changed, and nothing else may have.
    EXPECT_EQ(result->Compare(*pasted), KalChangeDate);
}

TEST(TaskPaste, DatesThatAreMissingStayMissing)
{
    const XDatum today = Day(2002, 4, 29);
    struct Case {
        XDatum von, bis, wantVon, wantBis;
    };
    // With one date missing, the other becomes today and the gap stays. With both missing, both
    // become today. The last row is a task of a single day: distance 0, so it begins and ends
    // today.
    const Case cases[] = {
        {XDatum(), Day(2002, 3, 8), XDatum(), today},
        {Day(2002, 3, 4), XDatum(), today, XDatum()},
        {XDatum(), XDatum(), today, today},
        {Day(2002, 5, 1), Day(2002, 5, 1), today, today},
    };
    for (const Case& c : cases) {
        OmbraAufgabe task;
        task.SetVon(c.von);
        task.SetBis(c.bis);
        const auto result = KalPasteAufgabe(task, 0, today, 1);
        // The message prints the day numbers of the input, 0 for a missing date, to tell the rows
        // apart.
        EXPECT_EQ(result->GetVon(), c.wantVon) << c.von.GetValue() << " " << c.bis.GetValue();
        EXPECT_EQ(result->GetBis(), c.wantBis) << c.von.GetValue() << " " << c.bis.GetValue();
    }
}

TEST(TaskPaste, ARecurringTaskKeepsItsRecurrenceAndDates)
{
    const auto rent = MakeRent();
    rent->SetId(600, 0);
    // The paste date is passed as for any task but must have no effect on a recurring one.
    const auto result = KalPasteAufgabe(*rent, 0, Day(2002, 4, 29), 901);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->IsWiederkehrend());
    EXPECT_EQ(result->GetId(), 901);
    // Compare covers the dates and the recurrence together, so 0 shows that both came through
    // unchanged.
    EXPECT_EQ(result->Compare(*rent), 0);
    // The recurrence part holds an object id of its own, which Compare ignores. It has to follow
    // the new id, or it would still point to task 600.
    EXPECT_EQ(result->GetWiederkehrend()->GetObjectIdW(), 901);
}

}   // namespace
