// Reading the object stream: the edge cases of the format and every way a stream can be bad.
// The streams are built from a new appointment written with version 3 (148 bytes), whose
// offsets are: n (list length) 31, end of block 2 35, item word 52, end of the items 56, note
// length 65, block 3 69 (its text length 111, its end 115), end of block 1 116, Datum 117,
// Von 121, Bis 125, text part 1 length 139, text part 2 length 143, final 00 147.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "GoldenFiles.h"
#include "KalObjectFactory.h"
#include "ObjectFixtures.h"

namespace {

using Bytes = std::vector<unsigned char>;

// These offsets hold only for an untouched stream, since an insertion moves everything behind it.
// A test therefore patches the length field and inserts the bytes at offset + 4, which leaves the
// field itself in place.
constexpr size_t OffN = 31;
constexpr size_t OffListEnd = 35;
constexpr size_t OffItemsEnd = 56;
constexpr size_t OffNote = 65;
// The reminder block runs from 69 to 115 while its text is empty. The text belongs between its
// length and the end byte, so OffReminderEnd is also the place to insert it.
constexpr size_t OffReminder = 69;
constexpr size_t OffReminderText = 111;
constexpr size_t OffReminderEnd = 115;
constexpr size_t OffText1 = 139;
constexpr size_t OffText2 = 143;

// Every stream written here also checks that GetStreamSize and FillStream agree. FillStream is
// given no buffer length, so the size has to be right beforehand, and the result must point just
// behind the last byte. EXPECT is used because ASSERT cannot stand in a function that returns a
// value.
Bytes Stream(const OmbraObject& object, int version = 3, int shortForm = 0)
{
    const int32_t size = object.GetStreamSize(shortForm, version);
    Bytes bytes(static_cast<size_t>(size));
    EXPECT_EQ(object.FillStream(bytes.data(), shortForm, version), bytes.data() + size);
    return bytes;
}

Bytes NewTerminStream()
{
    return Stream(OmbraTermin());
}

// Overwrites four bytes in place, lowest byte first: 100 becomes 64 00 00 00. The cast to uint32_t
// makes the shift well defined for negative values, so -1 becomes FF FF FF FF.
void PutInt32(Bytes& bytes, size_t offset, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + static_cast<size_t>(i)] = static_cast<unsigned char>(static_cast<uint32_t>(value) >> (8 * i));
}

// Lengthens the stream by data.size(); an offset equal to bytes.size() appends.
void Insert(Bytes& bytes, size_t offset, const Bytes& data)
{
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(offset), data.begin(), data.end());
}

Bytes Int32Bytes(int32_t value)
{
    Bytes b(4);
    PutInt32(b, 0, value);
    return b;
}

// Goes by the string's own length and not by a zero byte, so a text with a zero inside arrives
// complete.
Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Reads into object; on success the whole buffer must have been consumed.
bool Read(OmbraObject& object, const Bytes& bytes, int version = 3)
{
    const Bytes copy = bytes;   // exactly sized, so that a read past the end shows in the sanitizers
    const unsigned char* cursor = copy.data();
    int32_t remaining = static_cast<int32_t>(copy.size());
    // A refused stream must leave cursor and remaining as they were, so that the caller still
    // knows where the bad object starts. Nothing is checked here about the object's own fields
    // after a failure.
    if (!object.ReadFromStream(cursor, remaining, 0, version)) {
        EXPECT_EQ(cursor, copy.data());
        EXPECT_EQ(remaining, static_cast<int32_t>(copy.size()));
        return false;
    }
    EXPECT_EQ(remaining, 0);
    EXPECT_EQ(cursor, copy.data() + copy.size());
    return true;
}

// ---- texts

TEST(StreamTexts, TextPartOf100CharactersReadsAnd101Fails)
{
    // The text is stored in two parts, and the limit of 100 characters applies to each part by
    // itself. In the cases with 101 all the bytes are present, so it is the limit that refuses
    // them and not a short stream.
    Bytes ok = NewTerminStream();
    PutInt32(ok, OffText1, 100);
    Insert(ok, OffText1 + 4, Bytes(100, 'x'));
    OmbraTermin t;
    ASSERT_TRUE(Read(t, ok));
    EXPECT_EQ(std::string(t.GetText().GetS()), std::string(100, 'x'));

    Bytes tooLong = NewTerminStream();
    PutInt32(tooLong, OffText1, 101);
    Insert(tooLong, OffText1 + 4, Bytes(101, 'x'));
    OmbraTermin u;
    EXPECT_FALSE(Read(u, tooLong));

    Bytes secondTooLong = NewTerminStream();
    PutInt32(secondTooLong, OffText2, 101);
    Insert(secondTooLong, OffText2 + 4, Bytes(101, 'y'));
    EXPECT_FALSE(Read(u, secondTooLong));

    // A negative length has to be refused before it is used as a count.
    Bytes negative = NewTerminStream();
    PutInt32(negative, OffText1, -1);
    EXPECT_FALSE(Read(u, negative));
}

// The lengths lie around the borders of the two parts: 100 fills the first, 101 needs the second,
// 200 fills both, and 201 and 250 exceed them. The comparison is with the object as the setter
// left it, so the test does not settle what becomes of surplus characters.
TEST(StreamTexts, TextsOf100To250CharactersRoundTripAsTheSetterKeepsThem)
{
    for (int length : {100, 101, 199, 200, 201, 250}) {
        const std::string text(static_cast<size_t>(length), 'q');
        for (auto& object : SampleObjects()) {
            String s(text.c_str(), static_cast<short>(length));
            // The setter is reached through the concrete class. A sample derived from none of
            // these three would keep its old text and still pass, so a new class needs its own
            // branch here.
            if (auto* t = dynamic_cast<OmbraTermin*>(object.get()))
                t->SetText(s);
            else if (auto* a = dynamic_cast<OmbraAufgabe*>(object.get()))
                a->SetText(s);
            else if (auto* e = dynamic_cast<OmbraEreignis*>(object.get()))
                e->SetText(s);
            auto read = KalObjectFactory::Create(object->GetKalObjectType());
            ASSERT_TRUE(Read(*read, Stream(*object)));
            EXPECT_EQ(read->Compare(*object), 0) << length;
        }
    }
}

// The length field says 3, but only "a" is kept. Writing the object again gives 148 + 1 = 149
// bytes, so what stood behind the zero is gone.
TEST(StreamTexts, AZeroByteInsideATextEndsIt)
{
    Bytes bytes = NewTerminStream();
    PutInt32(bytes, OffText1, 3);
    Insert(bytes, OffText1 + 4, Bytes{'a', 0, 'b'});
    OmbraTermin t;
    ASSERT_TRUE(Read(t, bytes));
    EXPECT_EQ(std::string(t.GetText().GetS()), "a");
    EXPECT_EQ(Stream(t).size(), 149u);
}

// ---- the object head

TEST(StreamHead, ItemOf255BytesIsReadAnd256Fails)
{
    // An item is the mark 01, the text length, the text and four int32: 21 bytes plus the text, so
    // 276 bytes for the longest one.
    Bytes item = {0x01};
    Bytes tail(16, 0);
    for (int length : {0, 255}) {
        Bytes bytes = NewTerminStream();
        Bytes it = item;
        Insert(it, it.size(), Int32Bytes(length));
        Insert(it, it.size(), Bytes(static_cast<size_t>(length), 'r'));
        Insert(it, it.size(), tail);
        // Both copies go in at the same offset, the second in front of the first, and the 00 that
        // ends the items moves behind them.
        Insert(bytes, OffItemsEnd, it);
        Insert(bytes, OffItemsEnd, it);   // two items
        OmbraTermin t;
        ASSERT_TRUE(Read(t, bytes)) << length;
        ASSERT_EQ(t.GetExternalRefCount(), 2);
        OmbraObject::ExternalRef ref;
        ASSERT_TRUE(t.GetExternalRef(1, ref));
        EXPECT_EQ(ref.TextLength(), length);
        EXPECT_EQ(Stream(t), bytes);
    }
    for (int length : {256, -1, 0x7FFFFFFF}) {
        Bytes bytes = NewTerminStream();
        Bytes it = item;
        Insert(it, it.size(), Int32Bytes(length));
        // The 256 bytes are supplied in each case. With length 256 the item is therefore complete,
        // and only the limit can refuse it.
        Insert(it, it.size(), Bytes(256, 'r'));
        Insert(it, it.size(), tail);
        Insert(bytes, OffItemsEnd, it);
        OmbraTermin t;
        EXPECT_FALSE(Read(t, bytes)) << length;
    }
}

TEST(StreamHead, BadItemsAndBadEndOfItemsFail)
{
    OmbraTermin t;
    Bytes notEnded = NewTerminStream();
    // Where the next item or the end is expected, only 01 and 00 have a meaning.
    notEnded[OffItemsEnd] = 0x02;
    EXPECT_FALSE(Read(t, notEnded));

    Bytes zeroInText = NewTerminStream();
    // A zero byte in an item's text makes the stream bad, unlike one in the appointment's text or
    // the note, which merely ends the text there.
    Bytes it = {0x01, 3, 0, 0, 0, 'a', 0, 'b'};
    Insert(it, it.size(), Bytes(16, 0));
    Insert(zeroInText, OffItemsEnd, it);
    EXPECT_FALSE(Read(t, zeroInText));

    Bytes shortItem = NewTerminStream();
    Bytes cut = {0x01, 3, 0, 0, 0, 'a', 'b', 'c'};
    // The 00 that should end the items now falls where the item's sixteenth byte belongs, so the
    // next mark is looked for one byte too late.
    Insert(cut, cut.size(), Bytes(15, 0));   // one byte short of the four int32
    Insert(shortItem, OffItemsEnd, cut);
    EXPECT_FALSE(Read(t, shortItem));
}

// Block 2 holds all calendar ids, then all ask values, then all logins, 12n bytes together: {3, 5,
// 1, 2, 7, 8} gives calendar 3 the values 1 and 7, calendar 5 the values 2 and 8. Of the
// overflowing counts, 12 * 0x15555556 is 2^32 + 8, which cut to 32 bits looks like 8 bytes and
// would seem to fit; 12 * 0x40000000 is cut to 0.
TEST(StreamHead, CalendarListsAreCheckedBeforeUse)
{
    auto withList = [](int32_t n, const std::vector<int32_t>& words) {
        Bytes bytes = NewTerminStream();
        PutInt32(bytes, OffN, n);
        Bytes lists;
        for (int32_t w : words)
            Insert(lists, lists.size(), Int32Bytes(w));
        Insert(bytes, OffListEnd, lists);
        return bytes;
    };
    OmbraTermin t;
    ASSERT_TRUE(Read(t, withList(2, {3, 5, 1, 2, 7, 8})));
    EXPECT_EQ(t.GetIdList().GetCount(), 2);
    EXPECT_EQ(t.GetIdList().GetAsk(5), 2);
    EXPECT_EQ(t.GetIdList().GetAskLogin(3), 7);

    EXPECT_FALSE(Read(t, withList(1, {0, 1, 7})));            // calendar id 0
    EXPECT_FALSE(Read(t, withList(1, {-4, 1, 7})));           // negative calendar id
    EXPECT_FALSE(Read(t, withList(2, {3, 3, 1, 2, 7, 8})));   // one calendar twice
    EXPECT_FALSE(Read(t, withList(-1, {})));
    EXPECT_FALSE(Read(t, withList(3, {3, 5, 1, 2, 7, 8})));   // lists shorter than n
    // 12n overflows 32 bits for these; the reader must still see that they do not fit.
    for (int32_t n : {0x7FFFFFFF, 0x15555556, 0x40000000})
        EXPECT_FALSE(Read(t, withList(n, {3, 1, 7}))) << n;

    // One calendar takes 12 bytes, so the end byte of block 2 has moved from 35 to 47.
    Bytes notEnded = withList(1, {3, 1, 7});
    notEnded[OffListEnd + 12] = 0x01;
    EXPECT_FALSE(Read(t, notEnded));
}

// Behind the note length an untouched stream has only 79 bytes, so 10000 and 0x7FFFFFFF both reach
// past the end and must be refused before anything is copied.
TEST(StreamHead, NoteLengthsAreCheckedAndAZeroByteEndsTheNote)
{
    OmbraTermin t;
    for (int32_t n : {-1, 10000, 0x7FFFFFFF}) {
        Bytes bytes = NewTerminStream();
        PutInt32(bytes, OffNote, n);
        EXPECT_FALSE(Read(t, bytes)) << n;
    }
    Bytes zero = NewTerminStream();
    PutInt32(zero, OffNote, 5);
    Insert(zero, OffNote + 4, Bytes{'a', 'b', 0, 'c', 'd'});
    ASSERT_TRUE(Read(t, zero));
    EXPECT_STREQ(t.GetNotiz(), "ab");

    // A note made of nothing but a zero byte counts as no note. "old" is set first to show that
    // the read removes an earlier note and does not just leave it alone.
    Bytes onlyZero = NewTerminStream();
    PutInt32(onlyZero, OffNote, 1);
    Insert(onlyZero, OffNote + 4, Bytes{0});
    t.SetNotiz("old");
    ASSERT_TRUE(Read(t, onlyZero));
    EXPECT_FALSE(t.HasNotiz());
}

// Each case damages a single place of an otherwise good stream: the second byte of the reminder
// block, its end byte, the end byte of the surrounding block 1 at 116, and the text length.
TEST(StreamHead, ReminderBlockIsChecked)
{
    OmbraTermin t;
    Bytes wrongId = NewTerminStream();
    wrongId[OffReminder + 1] = 0x04;
    EXPECT_FALSE(Read(t, wrongId));

    Bytes notEnded = NewTerminStream();
    notEnded[OffReminderEnd] = 0x01;
    EXPECT_FALSE(Read(t, notEnded));

    Bytes blockOneNotEnded = NewTerminStream();
    blockOneNotEnded[OffReminderEnd + 1] = 0x10;
    EXPECT_FALSE(Read(t, blockOneNotEnded));

    Bytes negative = NewTerminStream();
    PutInt32(negative, OffReminderText, -1);
    EXPECT_FALSE(Read(t, negative));
}

// Addresses are separated by line breaks, and no part may be empty: a break at the start, at the
// end or doubled refuses the whole stream, and so does a zero byte.
TEST(StreamHead, ReminderTextIsTheListOfAddresses)
{
    struct Case {
        std::string text;
        bool ok;
        int count;
    };
    const std::vector<Case> cases = {
        {"x@y.de", true, 1},
        {"x@y.de\nz@w.com\nq@r.org", true, 3},
        {"a\n\nb", false, 0},
        {"a\n", false, 0},
        {"\na", false, 0},
        {"\n", false, 0},
        {std::string("a\0b", 3), false, 0},
    };
    for (const Case& c : cases) {
        Bytes bytes = NewTerminStream();
        PutInt32(bytes, OffReminderText, static_cast<int32_t>(c.text.size()));
        Insert(bytes, OffReminderEnd, Text(c.text));
        OmbraTermin t;
        ASSERT_EQ(Read(t, bytes), c.ok) << c.text;
        if (!c.ok)
            continue;
        EXPECT_EQ(t.GetErinnerung().GetEMailCount(), c.count);
        String address;
        EXPECT_TRUE(t.GetErinnerung().GetEMail(0, address));
        // The first address ends at the first line break. Without one, find gives npos and substr
        // takes the whole text.
        EXPECT_EQ(std::string(address.GetS()), c.text.substr(0, c.text.find('\n')));
        EXPECT_EQ(Stream(t), bytes);
    }
}

// ---- what the handheld writes and what the desktop keeps

TEST(StreamDesktopData, AHandheldStreamReadsAsAnObjectWithoutDesktopData)
{
    OmbraTermin t;
    ASSERT_TRUE(Read(t, LoadGolden("termin_v3")));
    // What the handheld does not fill must come out as zero or empty.
    EXPECT_EQ(t.GetId(), 0);
    EXPECT_EQ(t.GetLinkedKalId(), 0);
    EXPECT_EQ(t.GetIdList().GetCount(), 0);
    EXPECT_EQ(t.GetExternalRefCount(), 0);
    EXPECT_EQ(t.GetMnr(), 0);
    EXPECT_EQ(t.GetFendral(), 0);
    EXPECT_EQ(t.GetSeqNoChange(), 0);
    EXPECT_EQ(t.GetStatusImport(), 0);
    EXPECT_EQ(t.GetErinnerung().GetId(), 0);
    EXPECT_EQ(t.GetErinnerung().GetDontShowDialog(), 0);
    EXPECT_EQ(t.GetErinnerung().GetEMailCount(), 0);
    // The handheld's own fields are all there.
    EXPECT_EQ(t.GetBis().GetValue(), 86400001);   // 24:00 is carried unchanged
    EXPECT_EQ(t.GetCarriedValue1(), 4);
    EXPECT_EQ(t.GetCarriedValue2(), 7);
    EXPECT_STREQ(t.GetNotiz(), "Room 4");
    EXPECT_EQ(t.GetPrivate(), 1);
}

TEST(StreamDesktopData, EverythingTheDesktopKeepsSurvivesAWriteAndARead)
{
    OmbraTermin t;
    ASSERT_TRUE(Read(t, LoadGolden("termin_desktop_v3")));
    EXPECT_EQ(t.GetId(), 4711);
    EXPECT_EQ(t.GetLinkedKalId(), 12);
    EXPECT_EQ(t.GetMnr(), 1234);
    EXPECT_EQ(t.GetFendral(), 1);
    EXPECT_EQ(t.GetSeqNoChange(), 9);
    EXPECT_EQ(t.GetStatusImport(), 1);
    const OmbraBenIdList& list = t.GetIdList();
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list[0], 3);
    EXPECT_EQ(list[1], 5);
    EXPECT_EQ(list.GetAsk(3), 1);
    EXPECT_EQ(list.GetAskLogin(3), 7);
    EXPECT_EQ(list.GetAsk(5), 2);
    EXPECT_EQ(list.GetAskLogin(5), 8);
    OmbraObject::ExternalRef ref;
    ASSERT_TRUE(t.GetExternalRef(0, ref));
    EXPECT_STREQ(ref.Text, "UID-1@x");
    EXPECT_EQ(ref.Kind, 1);
    EXPECT_EQ(ref.Datum, Day(2002, 1, 1));
    EXPECT_EQ(ref.Zeit, XTime(7, 0));
    EXPECT_EQ(ref.SeqNo, 2);
    ASSERT_TRUE(t.GetExternalRef(1, ref));
    EXPECT_STREQ(ref.Text, "1a-2b");
    EXPECT_EQ(ref.Kind, 3);
    // References are counted from 0, so index 2 is one past the last and must be refused.
    EXPECT_FALSE(t.GetExternalRef(2, ref));
    const OmbraErinnerung& r = t.GetErinnerung();
    EXPECT_EQ(r.GetId(), 77);
    // The reminder carries the id of the appointment it belongs to, the same 4711 as above.
    EXPECT_EQ(r.GetObjectId(), 4711);
    EXPECT_EQ(r.GetDontShowDialog(), 1);
    String address;
    ASSERT_TRUE(r.GetEMail(0, address));
    EXPECT_STREQ(address.GetS(), "a@b.de");
    ASSERT_TRUE(r.GetEMail(1, address));
    EXPECT_STREQ(address.GetS(), "c@d.com");
    EXPECT_FALSE(r.GetEMail(2, address));
}

// The read starts from a filled object because a field that the reader forgets to reset would be
// zero in a fresh one anyway and go unnoticed.
TEST(StreamDesktopData, ReadingReplacesWhatTheObjectHeldBefore)
{
    auto desktop = MakeDesktopTermin();
    ASSERT_TRUE(Read(*desktop, LoadGolden("termin_new_v3")));
    EXPECT_EQ(desktop->Compare(OmbraTermin()), 0);
    EXPECT_EQ(desktop->GetId(), 0);
    EXPECT_FALSE(desktop->HasNotiz());
}

// Each sample takes part twice, once as it is and once enlarged: calendars 1 to 40, whose lists
// alone take 480 bytes, a reference with the longest text and one with none, 20 addresses and a
// note of 5000 characters. The comparison of the sizes itself happens in Stream.
TEST(StreamDesktopData, GetStreamSizeEqualsWhatFillStreamWritesForEveryShape)
{
    std::vector<std::unique_ptr<OmbraObject>> objects = SampleObjects();
    for (auto& o : SampleObjects()) {
        // The same objects again with long lists, long references and many addresses.
        for (int id = 1; id <= 40; ++id) {
            o->GetIdList().AddId(id);
            // The values differ between the lists, such as ask 3 and login 21 for calendar 7, so
            // that a mix-up of the lists shows.
            o->GetIdList().SetAsk(id, id % 4, id * 3);
        }
        OmbraObject::ExternalRef ref;
        ref.SetText(std::string(255, 'k').c_str());
        o->AddExternalRef(ref);
        ref.SetText("");
        o->AddExternalRef(ref);
        for (int i = 0; i < 20; ++i)
            o->GetErinnerung().AddEMail(("user" + std::to_string(i) + "@example.org").c_str());
        o->SetNotiz(std::string(5000, 'n').c_str());
        objects.push_back(std::move(o));
    }
    for (const auto& o : objects) {
        // Versions 0 and 4 lie outside the range 1 to 3. Their bytes are read back as version 1
        // and version 3, so the writer has to limit the number in the same way.
        for (int version = 0; version <= 4; ++version) {
            for (int shortForm = 0; shortForm <= 1; ++shortForm) {
                const Bytes bytes = Stream(*o, version, shortForm);
                if (shortForm && o->GetKalObjectType() != KalObjectTermin &&
                    o->GetKalObjectType() != KalObjectTerminW) {
                    EXPECT_EQ(bytes, Stream(*o, version, 0)) << "the short form changes only appointments";
                }
                // The short form is written and compared, but not read back here.
                if (shortForm)
                    continue;
                auto read = KalObjectFactory::Create(o->GetKalObjectType());
                ASSERT_TRUE(Read(*read, bytes, version < 1 ? 1 : version > 3 ? 3 : version));
                EXPECT_EQ(Stream(*read, version), bytes);
            }
        }
    }
}

// ---- the class blocks

TEST(StreamClassBlocks, ATaskOfVersion2HasNoPriorityAndDoesNotReadAsVersion3)
{
    const Bytes v2 = LoadGolden("aufgabe_v2");
    OmbraAufgabe a;
    // The 9 must give way to 0 although a version 2 stream holds no priority: the reader has to
    // reset the field, not skip it.
    a.SetPrioritaet(9);
    ASSERT_TRUE(Read(a, v2, 2));
    EXPECT_EQ(a.GetPrioritaet(), 0);
    // The caller names the version. Naming one that is too high must end in a refusal and not in
    // shifted fields.
    OmbraAufgabe b;
    EXPECT_FALSE(Read(b, v2, 3));
    OmbraAufgabe c;
    ASSERT_TRUE(Read(c, LoadGolden("aufgabe_v3"), 3));
    EXPECT_EQ(c.GetPrioritaet(), 5);
}

TEST(StreamClassBlocks, Version1HasNoPrivateMark)
{
    OmbraTermin t;
    // Set beforehand, so that a reader leaving the mark untouched would fail the test.
    t.SetPrivate(1);
    ASSERT_TRUE(Read(t, LoadGolden("termin_v1"), 1));
    EXPECT_EQ(t.GetPrivate(), 0);
    OmbraTermin u;
    EXPECT_FALSE(Read(u, LoadGolden("termin_v1"), 2));
}

TEST(StreamClassBlocks, NoDateAndNoTimeAreCarried)
{
    OmbraTermin t;
    ASSERT_TRUE(Read(t, LoadGolden("termin_new_v3")));
    EXPECT_FALSE(t.GetDatum().IsValid());
    EXPECT_FALSE(t.GetVon().IsValid());
    EXPECT_FALSE(t.GetLastModifiedDate().IsValid());
}

// The second byte of a stream is the id of its first block, and the expected answer is worked out
// from it. Types with the same first block are thus expected to read each other's streams.
TEST(StreamClassBlocks, AStreamOfAnotherClassIsRefused)
{
    for (const GoldenCase& c : GoldenCases()) {
        if (c.shortForm)
            continue;
        const Bytes bytes = LoadGolden(c.file);
        // Relies on the type numbers from KalObjectTermin to KalObjectEreignisW being consecutive.
        for (int type = KalObjectTermin; type <= KalObjectEreignisW; ++type) {
            auto object = KalObjectFactory::Create(type);
            const bool sameClass = KalFirstBlockOf(type) == bytes[1];
            EXPECT_EQ(Read(*object, bytes, c.version), sameClass) << c.file << " as type " << type;
        }
    }
}

TEST(StreamClassBlocks, RecurrenceBlockIsChecked)
{
    const Bytes golden = LoadGolden("terminw_v3");
    // The recurrence block is the 43 bytes in front of the stream's final 00. Its id is at index 1
    // and its own end byte at index 42.
    const size_t recurrence = golden.size() - 1 - 43;
    OmbraTerminW t;
    Bytes wrongId = golden;
    wrongId[recurrence + 1] = 0x03;
    EXPECT_FALSE(Read(t, wrongId));
    Bytes notEnded = golden;
    notEnded[recurrence + 42] = 0x01;
    EXPECT_FALSE(Read(t, notEnded));
    Bytes outerNotEnded = golden;
    outerNotEnded.back() = 0x01;
    EXPECT_FALSE(Read(t, outerNotEnded));
}

// Nothing separates the objects in the buffer, so each read has to stop exactly at its object's
// end, and the bytes used must equal GetStreamSize. The EE behind them begins no object: it must
// be refused and left unread.
TEST(StreamClassBlocks, ObjectsFollowingEachOtherAreReadOneByOne)
{
    Bytes all;
    const auto objects = SampleObjects();
    for (const auto& o : objects)
        Insert(all, all.size(), Stream(*o));
    all.push_back(0xEE);   // something behind the last object
    const unsigned char* cursor = all.data();
    int32_t remaining = static_cast<int32_t>(all.size());
    for (const auto& o : objects) {
        const int32_t before = remaining;
        auto read = KalObjectFactory::ReadObject(cursor, remaining, 3);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->Compare(*o), 0);
        EXPECT_EQ(before - remaining, o->GetStreamSize(0, 3));
    }
    EXPECT_EQ(remaining, 1);
    EXPECT_EQ(*cursor, 0xEE);
    EXPECT_FALSE(KalObjectFactory::ReadObject(cursor, remaining, 3));
    EXPECT_EQ(remaining, 1);
}

// A null cursor is refused even with a positive length, and a real buffer with a negative one.
// FillStream answers a null buffer with null.
TEST(StreamClassBlocks, NullCursorAndNegativeLengthAreRefused)
{
    OmbraTermin t;
    const unsigned char* cursor = nullptr;
    int32_t remaining = 100;
    EXPECT_EQ(t.ReadFromStream(cursor, remaining, 0, 3), 0);
    const Bytes golden = LoadGolden("termin_new_v3");
    cursor = golden.data();
    remaining = -1;
    EXPECT_EQ(t.ReadFromStream(cursor, remaining, 0, 3), 0);
    EXPECT_EQ(t.FillStream(nullptr, 0, 3), nullptr);
}

}   // namespace
