// The byte stream of a search: golden bytes, the round trip of every field, and the refusal
// of streams that are cut, too long in a length or count, or malformed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "KalSearch.h"
#include "OmbraTermin.h"

namespace {

using Bytes = std::vector<unsigned char>;

constexpr unsigned char Guard = 0xA5;

std::string TestData(const std::string& name)
{
    const char* env = std::getenv("TIDORA_TESTDATA");
    return std::string(env != nullptr && *env != 0 ? env : TIDORA_TESTDATA) + "/calendar/" + name;
}

Bytes ReadGolden(const std::string& name)
{
    std::ifstream in(TestData(name), std::ios::binary);
    EXPECT_TRUE(in) << "missing golden file " << name;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// FillStream into a buffer of exactly GetStreamSize bytes followed by guard bytes.
Bytes Write(const KalSearch& search, int version = 3)
{
    const int32_t size = search.GetStreamSize(version);
    EXPECT_GE(size, 0);
    if (size < 0) {
        return {};
    }
    Bytes buffer(static_cast<size_t>(size) + 16, Guard);
    EXPECT_EQ(search.FillStream(buffer.data(), version), buffer.data() + size)
        << "FillStream wrote another length than GetStreamSize gave";
    for (size_t i = static_cast<size_t>(size); i < buffer.size(); ++i)
        EXPECT_EQ(buffer[i], Guard) << "FillStream wrote behind its size at " << i;
    buffer.resize(static_cast<size_t>(size));
    return buffer;
}

struct ReadResult {
    int ok = 0;
    KalSearchStreamError error = KalSearchStreamError::None;
    int32_t consumed = 0;
};

ReadResult Read(KalSearch& search, const Bytes& stream, int version = 3)
{
    // An exact copy on the heap, so that a read behind the end is caught by the sanitizer.
    Bytes copy(stream);
    const unsigned char* start = copy.empty() ? reinterpret_cast<const unsigned char*>("") : copy.data();
    const unsigned char* cursor = start;
    int32_t remaining = static_cast<int32_t>(copy.size());
    ReadResult r;
    r.ok = search.ReadFromStream(cursor, remaining, version, &r.error);
    r.consumed = static_cast<int32_t>(cursor - start);
    EXPECT_EQ(r.consumed + remaining, static_cast<int32_t>(copy.size()));
    if (!r.ok) {
        EXPECT_EQ(r.consumed, 0) << "a refused stream moved the cursor";
    }
    return r;
}

void AddCalendar(OmbraBenIdList& list, int32_t id, int32_t ask = 0, int32_t login = 0)
{
    ASSERT_EQ(list.AddId(id), 0);
    if (ask != 0 || login != 0) {
        ASSERT_EQ(list.SetAsk(id, ask, login), 0);
    }
}

// The search that kalsearch-full.bin holds: every field away from its default.
KalSearch FullSearch()
{
    KalSearch s(10, 9, 2);
    s.What = 2;
    s.From = XDatum(1, 1, 2026);
    s.FromTime = XTime(9, 30);
    s.FromPos = 1234;
    s.Text = String("Budget \xe4\xf6\xfc");
    s.Typ = 3;
    s.Erledigt = 1;
    s.Privat = 0;
    s.Notiz = 1;
    s.NotizText = String("Raum 4");
    AddCalendar(s.Kals, 7);
    AddCalendar(s.Kals, 3, 2, 11);
    AddCalendar(s.Kals, 12, 3, 0);
    AddCalendar(s.ServerKalIds, 900);
    s.AskOpen = 1;
    s.AskAccepted = 1;
    s.AskDenied = 0;
    s.AskLogin = 11;
    s.FreeFlags = 0x205;
    s.FreeBetweenStart = XTime(8, 0);
    s.FreeBetweenEnd = XTime(17, 0);
    s.FreeDuration = 90;
    s.DaysPerStep = 14;
    s.DaysSearched = 7;
    s.OverlapDays = 100;
    s.Invalid = 1;
    s.Ende = 1;
    s.Progress = 17;
    s.ProgressMax = 40;
    return s;
}

KalSearch FreeTimeSearch()
{
    KalSearch s(10, 0, 0);
    s.What = 10;
    s.From = XDatum(2, 1, 2026);
    s.FromTime = XTime(12, 0);
    AddCalendar(s.Kals, 5);
    AddCalendar(s.Kals, 6);
    s.FreeFlags = 0x2 | 0x4 | 0x10;
    s.FreeBetweenStart = XTime(9, 0);
    s.FreeBetweenEnd = XTime(16, 0);
    s.FreeDuration = 45;
    s.DaysSearched = 30;
    s.Progress = 30;
    s.ProgressMax = 30;
    return s;
}

void ExpectSameList(const OmbraBenIdList& a, const OmbraBenIdList& b)
{
    ASSERT_EQ(a.GetCount(), b.GetCount());
    for (int i = 0; i < a.GetCount(); ++i)
        EXPECT_EQ(a.GetEntry(i), b.GetEntry(i)) << "entry " << i;
}

void ExpectSameSearch(const KalSearch& a, const KalSearch& b)
{
#define KSS_EXPECT_FIELD(f) EXPECT_EQ(a.f, b.f) << #f
    KSS_EXPECT_FIELD(What);
    KSS_EXPECT_FIELD(From.GetValue());
    KSS_EXPECT_FIELD(FromTime.GetValue());
    KSS_EXPECT_FIELD(FromPos);
    EXPECT_TRUE(a.Text == b.Text) << a.Text.GetS() << " / " << b.Text.GetS();
    KSS_EXPECT_FIELD(Typ);
    KSS_EXPECT_FIELD(Erledigt);
    KSS_EXPECT_FIELD(Privat);
    KSS_EXPECT_FIELD(Notiz);
    EXPECT_TRUE(a.NotizText == b.NotizText) << a.NotizText.GetS() << " / " << b.NotizText.GetS();
    ExpectSameList(a.Kals, b.Kals);
    ExpectSameList(a.ServerKalIds, b.ServerKalIds);
    KSS_EXPECT_FIELD(AskOpen);
    KSS_EXPECT_FIELD(AskAccepted);
    KSS_EXPECT_FIELD(AskDenied);
    KSS_EXPECT_FIELD(AskLogin);
    KSS_EXPECT_FIELD(FreeFlags);
    KSS_EXPECT_FIELD(FreeBetweenStart.GetValue());
    KSS_EXPECT_FIELD(FreeBetweenEnd.GetValue());
    KSS_EXPECT_FIELD(FreeDuration);
    KSS_EXPECT_FIELD(DaysPerStep);
    KSS_EXPECT_FIELD(DaysSearched);
    KSS_EXPECT_FIELD(OverlapDays);
    KSS_EXPECT_FIELD(Invalid);
    KSS_EXPECT_FIELD(Zone);
    KSS_EXPECT_FIELD(Bundesland);
    KSS_EXPECT_FIELD(HolidayExtra);
    KSS_EXPECT_FIELD(Ende);
    KSS_EXPECT_FIELD(Progress);
    KSS_EXPECT_FIELD(ProgressMax);
#undef KSS_EXPECT_FIELD
}

struct GoldenCase {
    const char* file;
    KalSearch (*make)();
};

KalSearch DesktopDefault()
{
    return KalSearch(10, 0, 1);
}

const GoldenCase GoldenCases[] = {
    {"kalsearch-default.bin", DesktopDefault},
    {"kalsearch-full.bin", FullSearch},
    {"kalsearch-freetime.bin", FreeTimeSearch},
};

TEST(KalSearchStream, WritesAndReadsTheGoldenBytes)
{
    for (const GoldenCase& c : GoldenCases) {
        SCOPED_TRACE(c.file);
        const Bytes golden = ReadGolden(c.file);
        const KalSearch expected = c.make();
        // Every session version writes and reads the same layout.
        for (int version = 1; version <= 3; ++version) {
            SCOPED_TRACE(version);
            EXPECT_EQ(Write(expected, version), golden);
            KalSearch back(0, 0, 0);
            const ReadResult r = Read(back, golden, version);
            ASSERT_EQ(r.ok, 1) << KalSearchStreamErrorText(r.error);
            EXPECT_EQ(r.error, KalSearchStreamError::None);
            EXPECT_EQ(r.consumed, static_cast<int32_t>(golden.size()));
            ExpectSameSearch(back, expected);
        }
    }
}

TEST(KalSearchStream, RoundTripKeepsEveryFieldAndDropsPendingHits)
{
    KalSearch source = FullSearch();
    // Extreme words travel unchanged: the engine, not the stream, judges them.
    source.What = INT32_MIN;
    source.From.SetValue(0xFFFFFFFFu);
    source.FromTime.SetValue(-1);
    source.ProgressMax = INT32_MAX;
    source.Text = String(std::string(32767, 'x').c_str(), 32767);
    ASSERT_EQ(source.Text.Length(), 32767);
    const Bytes stream = Write(source);

    KalSearch target(0, 0, 0);
    target.Pending.push_back(std::make_unique<OmbraTermin>());
    const ReadResult r = Read(target, stream);
    ASSERT_EQ(r.ok, 1) << KalSearchStreamErrorText(r.error);
    ExpectSameSearch(target, source);
    EXPECT_TRUE(target.Pending.empty());
    // The second set of names reads the same storage after a read.
    EXPECT_EQ(target.SearchFor, INT32_MIN);
    EXPECT_EQ(target.LocalKalIds.GetCount(), 3);
    EXPECT_EQ(Write(target), stream);
}

TEST(KalSearchStream, ReadsBackToBackStreamsAndLeavesWhatFollows)
{
    Bytes body = Write(FullSearch());
    const Bytes second = Write(FreeTimeSearch());
    const size_t firstSize = body.size();
    body.insert(body.end(), second.begin(), second.end());
    body.push_back(0x42);

    const unsigned char* cursor = body.data();
    int32_t remaining = static_cast<int32_t>(body.size());
    KalSearch a(0, 0, 0), b(0, 0, 0);
    ASSERT_EQ(a.ReadFromStream(cursor, remaining, 3), 1);
    EXPECT_EQ(cursor, body.data() + firstSize);
    ASSERT_EQ(b.ReadFromStream(cursor, remaining, 3), 1);
    EXPECT_EQ(remaining, 1);
    EXPECT_EQ(*cursor, 0x42);
    ExpectSameSearch(a, FullSearch());
    ExpectSameSearch(b, FreeTimeSearch());
}

TEST(KalSearchStream, EveryCutStreamIsRefusedAndChangesNothing)
{
    const Bytes full = Write(FullSearch());
    for (size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        KalSearch target = FreeTimeSearch();
        const ReadResult r = Read(target, Bytes(full.begin(), full.begin() + static_cast<long>(n)));
        EXPECT_EQ(r.ok, 0);
        EXPECT_EQ(r.error, KalSearchStreamError::Truncated);
        ExpectSameSearch(target, FreeTimeSearch());
    }
}

// Offsets in kalsearch-full.bin.
constexpr size_t TextLengthAt = 20;
constexpr size_t TextAt = 24;   // "Budget ..." (10 bytes)
constexpr size_t NotizTextLengthAt = 50;
constexpr size_t KalsCountAt = 60;
constexpr size_t FirstKalIdAt = 64;
constexpr size_t SecondKalIdAt = 76;
constexpr size_t ServerCountAt = 100;

void PutInt32(Bytes& b, size_t at, int32_t value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
}

TEST(KalSearchStream, RefusesMalformedAndOversizedStreams)
{
    const Bytes full = ReadGolden("kalsearch-full.bin");
    ASSERT_EQ(full.size(), 188u);
    struct Case {
        const char* what;
        size_t at;   // where the int32 goes; SIZE_MAX: byte TextAt + 2 becomes 0
        int32_t value;
        KalSearchStreamError error;
    };
    const Case cases[] = {
        {"format word 0", 0, 0, KalSearchStreamError::BadFormat},
        {"format word 2", 0, 2, KalSearchStreamError::BadFormat},
        {"negative text length", TextLengthAt, -1, KalSearchStreamError::BadTextLength},
        {"text longer than a String", TextLengthAt, 32768, KalSearchStreamError::BadTextLength},
        {"huge text length", TextLengthAt, INT32_MAX, KalSearchStreamError::BadTextLength},
        {"text length past the end", TextLengthAt, 30000, KalSearchStreamError::Truncated},
        {"note length past the end", NotizTextLengthAt, 200, KalSearchStreamError::Truncated},
        {"negative calendar count", KalsCountAt, -1, KalSearchStreamError::BadListCount},
        {"calendar count above the limit", KalsCountAt, KalSearchStreamMaxCalendars + 1,
         KalSearchStreamError::BadListCount},
        {"huge calendar count", ServerCountAt, INT32_MAX, KalSearchStreamError::BadListCount},
        {"calendar count past the end", KalsCountAt, 1000, KalSearchStreamError::Truncated},
        {"calendar id 0", FirstKalIdAt, 0, KalSearchStreamError::BadListEntry},
        {"negative calendar id", FirstKalIdAt, -7, KalSearchStreamError::BadListEntry},
        {"calendar id twice", SecondKalIdAt, 7, KalSearchStreamError::BadListEntry},
        {"0 byte in the text", SIZE_MAX, 0, KalSearchStreamError::TextHasZero},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes stream = full;
        if (c.at == SIZE_MAX)
            stream[TextAt + 2] = 0;
        else
            PutInt32(stream, c.at, c.value);
        KalSearch target = FreeTimeSearch();
        const ReadResult r = Read(target, stream);
        EXPECT_EQ(r.ok, 0);
        EXPECT_EQ(r.error, c.error) << KalSearchStreamErrorText(r.error);
        EXPECT_STRNE(KalSearchStreamErrorText(r.error), "");
        ExpectSameSearch(target, FreeTimeSearch());
    }
}

TEST(KalSearchStream, RefusesBadArguments)
{
    const Bytes full = Write(FullSearch());
    for (int version : {0, -1, 4}) {
        KalSearch target(0, 0, 0);
        const ReadResult r = Read(target, full, version);
        EXPECT_EQ(r.ok, 0) << version;
        EXPECT_EQ(r.error, KalSearchStreamError::BadArguments) << version;
    }
    KalSearch target(0, 0, 0);
    KalSearchStreamError error = KalSearchStreamError::None;
    const unsigned char* cursor = nullptr;
    int32_t remaining = 10;
    EXPECT_EQ(target.ReadFromStream(cursor, remaining, 3, &error), 0);
    EXPECT_EQ(error, KalSearchStreamError::BadArguments);
    cursor = full.data();
    remaining = -1;
    EXPECT_EQ(target.ReadFromStream(cursor, remaining, 3, &error), 0);
    EXPECT_EQ(error, KalSearchStreamError::BadArguments);
    EXPECT_EQ(cursor, full.data());
    EXPECT_EQ(remaining, -1);
    EXPECT_EQ(FullSearch().FillStream(nullptr, 3), nullptr);
}

TEST(KalSearchStream, ListsAboveTheLimitAreNotWritten)
{
    KalSearch s(10, 0, 0);
    for (int32_t id = 1; id <= KalSearchStreamMaxCalendars; ++id)
        ASSERT_EQ(s.ServerKalIds.AddId(id), 0);
    const int32_t atLimit = s.GetStreamSize(3);
    EXPECT_EQ(atLimit, 124 + 12 * KalSearchStreamMaxCalendars);
    KalSearch back(0, 0, 0);
    const ReadResult r = Read(back, Write(s));
    ASSERT_EQ(r.ok, 1) << KalSearchStreamErrorText(r.error);
    EXPECT_EQ(back.ServerKalIds.GetCount(), KalSearchStreamMaxCalendars);

    ASSERT_EQ(s.ServerKalIds.AddId(KalSearchStreamMaxCalendars + 1), 0);
    EXPECT_EQ(s.GetStreamSize(3), -1);
    unsigned char untouched[8] = {};
    EXPECT_EQ(s.FillStream(untouched, 3), nullptr);
    EXPECT_EQ(untouched[0], 0);
}

}   // namespace
