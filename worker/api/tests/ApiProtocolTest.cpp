// The client interface's wire without a server: the records byte for byte, the save flags,
// the zlib pair with its limit, the login form encoding, the answer heads, the url table and
// the client's answer reader.
#include "AddUrlTable.h"
#include "ApiAnswerReader.h"
#include "ApiAnswers.h"
#include "ApiCompression.h"
#include "ApiProtocol.h"
#include "ApiRequests.h"
#include "OmbraAufgabe.h"
#include "OmbraTermin.h"
#include "OmbraTerminW.h"
#include "TestData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Takes ints so that a list can mix characters and values such as 0xFF without narrowing errors;
// each is cut to its low eight bits.
ApiBytes Bytes(std::initializer_list<int> values)
{
    ApiBytes b;
    for (int v : values)
        b.push_back(static_cast<unsigned char>(v));
    return b;
}

// Copies the characters without a closing zero byte.
ApiBytes Bytes(const std::string& text)
{
    return ApiBytes(text.begin(), text.end());
}

// Builds the appointment the tests share: a fixed day, 9:00 to 10:00, in calendar 101. Each call
// returns a new object, so a test may change its own freely.
std::unique_ptr<OmbraTermin> Appointment(int32_t id, const char* text)
{
    auto t = std::make_unique<OmbraTermin>();
    t->SetId(id, 0);
    t->SetDatum(XDatum(3, 4, 2026));
    t->SetVon(XTime(9, 0));
    t->SetBis(XTime(10, 0));
    t->SetText(text);
    t->GetIdList().AddId(101);
    return t;
}

TEST(ApiRecordsTest, KalListRecordsAreIdThenZeroTerminatedName)
{
    ApiBytes body;
    ApiAppendKalListRecord(body, 101, "Office");
    ApiAppendKalListRecord(body, 0x01020304, "");
    // The id is four bytes, low byte first, which 0x01020304 makes visible as 4, 3, 2, 1. The
    // records take 4 + 6 + 1 and 4 + 0 + 1 bytes.
    EXPECT_EQ(body, Bytes({101, 0, 0, 0, 'O', 'f', 'f', 'i', 'c', 'e', 0, 4, 3, 2, 1, 0}));

    std::vector<KalListRecord> read;
    ASSERT_TRUE(ApiReadKalList(body.data(), body.size(), read));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].id, 101);
    EXPECT_EQ(read[0].name, "Office");
    EXPECT_EQ(read[1].id, 0x01020304);
    EXPECT_EQ(read[1].name, "");
    // A name without its zero byte ends at the end of the body.
    ApiBytes open = Bytes({7, 0, 0, 0, 'A', 'b'});
    ASSERT_TRUE(ApiReadKalList(open.data(), open.size(), read));
    EXPECT_EQ(read[0].name, "Ab");
    // An empty body, and fewer than 4 bytes before a record, are errors.
    EXPECT_FALSE(ApiReadKalList(body.data(), 0, read));
    ApiBytes tail = body;
    tail.insert(tail.end(), {1, 2, 3});
    // Two whole records stand before the three stray bytes, yet the read as a whole fails.
    EXPECT_FALSE(ApiReadKalList(tail.data(), tail.size(), read));
}

TEST(ApiRecordsTest, SaveFlagsAreSignedBytesAndTwoToHundredTwentySevenAreRefused)
{
    struct Case {
        ApiBytes body;
        ApiFlagsRead read;
        bool noCheck, previous, next;
    };
    // Each body holds the three flags in wire order: no check, previous copy present, new copy
    // present.
    const Case cases[] = {
        {Bytes({1, 0, 1}), ApiFlagsRead::Ok, true, false, true},
        {Bytes({0, 1, 1}), ApiFlagsRead::Ok, false, true, true},
        {Bytes({0, 1, 0}), ApiFlagsRead::Ok, false, true, false},
        {Bytes({0xFF, 0x80, 0}), ApiFlagsRead::Ok, true, true, false},   // -1 and -128 mean yes
        {Bytes({0, 2, 1}), ApiFlagsRead::Refused, false, false, false},
        {Bytes({0, 0, 127}), ApiFlagsRead::Refused, false, false, false},
        {Bytes({1, 0}), ApiFlagsRead::TooShort, false, false, false},
    };
    for (const Case& c : cases) {
        ApiSaveFlags flags;
        ASSERT_EQ(ApiReadSaveFlags(c.body.data(), int32_t(c.body.size()), flags), c.read);
        // The flags are compared only after a successful read; for the other results the expected
        // values in the table are mere fillers.
        if (c.read != ApiFlagsRead::Ok)
            continue;
        EXPECT_EQ(flags.noCheck, c.noCheck);
        EXPECT_EQ(flags.hasPrevious, c.previous);
        EXPECT_EQ(flags.hasNew, c.next);
        ApiBytes again;
        ApiAppendSaveFlags(again, flags);
        // Writing gives plain 0 or 1, so the body FF 80 00 comes back as 1, 1, 0 and not as it was
        // read.
        EXPECT_EQ(again, Bytes({c.noCheck, c.previous, c.next}));
    }
}

TEST(ApiRecordsTest, ObjectBatchEntriesAndTheClientsReadingOfThem)
{
    auto t = Appointment(5, "Visit");
    ApiBytes stream;
    // The object's bytes are produced separately so the expected body can be put together from a
    // five-byte entry head and this stream.
    ASSERT_TRUE(ApiAppendObject(stream, *t, 3));
    ApiBytes body;
    ApiAppendBatchEntry(body, 5, ApiObjectSent, t.get(), 3);
    ApiAppendBatchEntry(body, 99999, ApiObjectMissing, nullptr, 3);
    ApiAppendBatchEntry(body, 7, ApiObjectHidden, nullptr, 3);
    ApiBytes expected = Bytes({5, 0, 0, 0, 1});
    expected.insert(expected.end(), stream.begin(), stream.end());
    // 99999 is 0x1869F, hence 9F 86 01 00, followed by status 0 for missing. Id 7 follows with
    // status 2 for hidden; neither entry carries an object.
    expected.insert(expected.end(), {0x9F, 0x86, 0x01, 0, 0, 7, 0, 0, 0, 2});
    EXPECT_EQ(body, expected);
    EXPECT_EQ(ApiBatchEntrySize(t.get(), 3), int64_t(5 + stream.size()));
    EXPECT_EQ(ApiBatchEntrySize(nullptr, 3), 5);

    const unsigned char* cursor = body.data();
    int32_t remaining = int32_t(body.size());
    ApiBatchEntry e;
    // Each successful read moves the cursor and lowers remaining, so the calls must follow the
    // order in which the entries were written.
    ASSERT_TRUE(ApiReadBatchEntry(cursor, remaining, 5, KalObjectTermin, 3, e));
    ASSERT_TRUE(e.object);
    EXPECT_EQ(e.object->GetId(), 5);
    ASSERT_TRUE(ApiReadBatchEntry(cursor, remaining, 99999, KalObjectTermin, 3, e));
    EXPECT_EQ(e.status, ApiObjectMissing);
    // The id must be the requested one.
    const unsigned char* keep = cursor;
    // The next entry has id 7 while 8 is asked for. The failed read must leave the cursor in
    // place, or the following read of 7 could not succeed.
    EXPECT_FALSE(ApiReadBatchEntry(cursor, remaining, 8, KalObjectTermin, 3, e));
    EXPECT_EQ(cursor, keep);
    ASSERT_TRUE(ApiReadBatchEntry(cursor, remaining, 7, KalObjectTermin, 3, e));
    EXPECT_EQ(e.status, ApiObjectHidden);
    EXPECT_EQ(remaining, 0);
    // A stream of another kind than expected, and an unknown status byte, fail the read.
    cursor = body.data();
    remaining = int32_t(body.size());
    // The entry holds an appointment and a task is asked for.
    EXPECT_FALSE(ApiReadBatchEntry(cursor, remaining, 5, KalObjectAufgabe, 3, e));
    ApiBytes odd = Bytes({5, 0, 0, 0, 3});
    cursor = odd.data();
    remaining = 5;
    // The id matches here, so it can't be the reason for the refusal; 3 lies outside the statuses
    // 0 to 2 used above.
    EXPECT_FALSE(ApiReadBatchEntry(cursor, remaining, 5, 0, 3, e));
}

TEST(ApiRecordsTest, MultiOperationRecordsCarryKindOperationAndTheCopiesPresent)
{
    auto a = Appointment(300, "Before");
    auto b = Appointment(300, "After");
    ApiBytes body;
    ASSERT_TRUE(ApiAppendMultiOperation(body, KalObjectTermin, ApiOperationSave, a.get(), b.get(), 3));
    ASSERT_TRUE(ApiAppendMultiOperation(body, KalObjectTermin, ApiOperationDelete, a.get(), nullptr, 3));
    // The head is four 32-bit numbers: kind 1, operation 0 for a save, and a 1 for each of the two
    // copies present. The object streams start at byte 16.
    EXPECT_EQ(ApiBytes(body.begin(), body.begin() + 16), Bytes({1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));

    const unsigned char* cursor = body.data();
    int32_t remaining = int32_t(body.size());
    MultiOperationRecord r;
    ASSERT_TRUE(ApiReadMultiOperation(cursor, remaining, 3, r));
    EXPECT_EQ(r.kind, KalObjectTermin);
    ASSERT_TRUE(r.previous && r.next);
    EXPECT_STREQ(static_cast<OmbraTermin&>(*r.next).GetText().GetS(), "After");
    ASSERT_TRUE(ApiReadMultiOperation(cursor, remaining, 3, r));
    EXPECT_EQ(r.operation, ApiOperationDelete);
    // The same record object is reused, so this also shows that the new copy left by the first
    // read is cleared.
    EXPECT_TRUE(r.previous && !r.next);
    EXPECT_EQ(remaining, 0);

    // A copy announced but cut, or with an unknown type byte, fails and moves nothing.
    ApiBytes cut(body.begin(), body.begin() + 40);
    cursor = cut.data();
    remaining = int32_t(cut.size());
    // The 40 bytes hold the 16-byte head and only 24 bytes of the first copy.
    EXPECT_FALSE(ApiReadMultiOperation(cursor, remaining, 3, r));
    EXPECT_EQ(remaining, 40);
    ApiBytes wrong = body;
    // Byte 17 is the second byte of the first copy, where its type stands; 11 is one past the
    // highest known type byte.
    wrong[17] = 11;
    cursor = wrong.data();
    remaining = int32_t(wrong.size());
    EXPECT_FALSE(ApiReadMultiOperation(cursor, remaining, 3, r));
}

TEST(ApiRecordsTest, MultiOperationResultsAndTheirReading)
{
    ApiBytes body;
    ApiAppendMultiResult(body, {1, 0x101, ""});
    ApiAppendMultiResult(body, {0, 7, "ab"});
    // A result is the outcome, the id and the text length, four bytes each, then the text without
    // a zero byte. The first takes 12 bytes, the second 12 + 2.
    EXPECT_EQ(body, Bytes({1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 2, 0, 0, 0, 'a', 'b'}));
    const unsigned char* cursor = body.data();
    int32_t remaining = int32_t(body.size());
    MultiOperationResult r;
    ASSERT_EQ(ApiReadMultiResult(cursor, remaining, r), ApiResultRead::Ok);
    EXPECT_EQ(r.id, 0x101);
    ASSERT_EQ(ApiReadMultiResult(cursor, remaining, r), ApiResultRead::Ok);
    EXPECT_EQ(r.report, "ab");
    // Running out of bytes exactly between two records is the regular end and is told apart from
    // damage.
    EXPECT_EQ(ApiReadMultiResult(cursor, remaining, r), ApiResultRead::End);
    // A text longer than what remains, or negative, is an error.
    ApiBytes bad = Bytes({0, 0, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0, 'a', 'b'});
    cursor = bad.data();
    remaining = int32_t(bad.size());
    // The length says 3 while two bytes are left.
    EXPECT_EQ(ApiReadMultiResult(cursor, remaining, r), ApiResultRead::Bad);
    // Byte 11 is the top byte of the length, so this makes it negative. Changing it in place keeps
    // the buffer, and the cursor into it stays valid.
    bad[11] = 0xFF;
    EXPECT_EQ(ApiReadMultiResult(cursor, remaining, r), ApiResultRead::Bad);
}

TEST(ApiRecordsTest, StreamsOfTheWrongFamilyOrTypeAreRefused)
{
    auto t = Appointment(9, "x");
    ApiBytes stream;
    ASSERT_TRUE(ApiAppendObject(stream, *t, 3));
    const unsigned char* cursor = stream.data();
    int32_t remaining = int32_t(stream.size());
    EXPECT_FALSE(ApiReadObject(cursor, remaining, 3, KalObjectAufgabe));
    EXPECT_FALSE(ApiReadObject(cursor, remaining, 3, KalObjectEreignis));
    // This read succeeds on the cursor the two refused ones were given, so a refusal must not
    // consume bytes.
    ASSERT_TRUE(ApiReadObject(cursor, remaining, 3, KalObjectTermin));
    EXPECT_EQ(remaining, 0);
    ApiBytes one = Bytes({0x10});
    cursor = one.data();
    remaining = 1;
    // A single byte ends before the type byte, so no kind can be found.
    EXPECT_FALSE(ApiReadObject(cursor, remaining, 3));
    // Type bytes 7, 9, 5, 8, 6, 10 name the kinds 1 to 6; others nothing.
    const int typeBytes[] = {7, 9, 5, 8, 6, 10};
    // The order is irregular: kind 1 is type 7, kind 2 is 9, kind 3 is 5. A kind can't be computed
    // from its type byte by an offset.
    for (int kind = 1; kind <= 6; ++kind)
        EXPECT_EQ(ApiKindOfTypeByte(typeBytes[kind - 1]), kind);
    EXPECT_EQ(ApiKindOfTypeByte(4), 0);
    EXPECT_EQ(ApiKindOfTypeByte(11), 0);
}

// A day answer as the worker writes it: "Meeting" in full, then a private appointment and a
// weekly series that the login may only see as busy, in the short form.
ApiBytes DayAnswer()
{
    ApiBytes body;
    auto meeting = Appointment(11, "Meeting");
    // Marked as read so that the test can tell the full form, which keeps the mark, from the short
    // form, which gives 0.
    meeting->SetGelesen(1);
    auto secret = Appointment(12, "Secret");
    secret->SetPrivate(1);
    secret->SetVon(XTime(13, 30));
    secret->SetBis(XTime(14, 0));
    OmbraTerminW series;
    series.SetId(13, 0);
    series.SetDatum(XDatum(3, 4, 2026));
    series.SetVon(XTime(16, 0));
    series.SetBis(XTime(17, 0));
    series.SetText("Jour fixe");
    series.GetIdList().AddId(101);
    series.SetTypW(2);
    series.SetBeginW(XDatum(6, 1, 2026));
    // The last argument selects the form: 0 writes the object in full, 1 writes the short busy
    // form.
    EXPECT_TRUE(ApiAppendObject(body, *meeting, 3, 0));
    EXPECT_TRUE(ApiAppendObject(body, *secret, 3, 1));
    EXPECT_TRUE(ApiAppendObject(body, series, 3, 1));
    return body;
}

TEST(ApiRecordsTest, TheDayAnswerReadsFullAndShortFormsBack)
{
    const ApiBytes body = DayAnswer();
    // The comparison with stored bytes catches a format change made alike in writer and reader,
    // which a round trip alone would let pass.
    EXPECT_EQ(body, LoadHexFile("api/day-appointments-v3.hex"));
    std::vector<ApiDayAppointment> read;
    ASSERT_TRUE(ApiReadDayAppointments(body.data(), body.size(), 3, read));
    ASSERT_EQ(read.size(), 3u);
    struct Want {
        int32_t id;
        bool busyOnly;
        KalObjectType kind;
        XTime von, bis;
        const char* text;
    };
    // The short forms keep id, kind and times but lose the text, so the expected text of 12 and 13
    // is empty although both were given one.
    const Want want[] = {{11, false, KalObjectTermin, XTime(9, 0), XTime(10, 0), "Meeting"},
                         {12, true, KalObjectTermin, XTime(13, 30), XTime(14, 0), ""},
                         {13, true, KalObjectTerminW, XTime(16, 0), XTime(17, 0), ""}};
    ApiBytes again;
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& t = static_cast<const OmbraTermin&>(*read[i].object);
        EXPECT_EQ(t.GetId(), want[i].id);
        EXPECT_EQ(read[i].busyOnly, want[i].busyOnly);
        EXPECT_EQ(t.GetKalObjectType(), want[i].kind);
        EXPECT_EQ(t.GetDatum(), XDatum(3, 4, 2026));
        EXPECT_EQ(t.GetVon().GetValue(), want[i].von.GetValue());
        EXPECT_EQ(t.GetBis().GetValue(), want[i].bis.GetValue());
        EXPECT_STREQ(t.GetText().GetS(), want[i].text);
        EXPECT_TRUE(t.GetIdList().IsIdIn(101));
        EXPECT_EQ(t.GetGelesen(), want[i].busyOnly ? 0 : 1);
        // Writing each object again in the form it was read from must rebuild the body, which
        // shows that the reader lost nothing the wire carries.
        ApiAppendObject(again, t, 3, read[i].busyOnly ? 1 : 0);
    }
    EXPECT_EQ(again, body);
    EXPECT_EQ(read[1].object->GetPrivate(), 1);
    // The short form still tells that an appointment is private and how a series recurs, so a
    // client can know both without the text.
    EXPECT_EQ(read[2].object->GetWiederkehrend()->GetTypW(), 2);
}

TEST(ApiRecordsTest, TheDayAnswerReaderRefusesWhatDoesNotSplitIntoAppointments)
{
    const ApiBytes body = DayAnswer();
    std::vector<ApiDayAppointment> read;
    // A day without appointments is a valid answer, even with a null pointer, unlike the empty
    // calendar list, which is an error.
    EXPECT_TRUE(ApiReadDayAppointments(nullptr, 0, 3, read));
    EXPECT_TRUE(read.empty());
    // A full stream whose done date begins with a zero byte also reads as a short form up to
    // that byte; only the full form leaves a body that reads on.
    auto tricky = Appointment(21, "Tricky");
    XDatum done;
    // The lowest byte of 0x071000 is 00 and comes first on the wire, which gives the zero byte the
    // short form could end at.
    done.SetValue(0x071000);
    tricky->SetLastErledigtWied(done);
    ApiBytes twice;
    ApiAppendObject(twice, *tricky, 3, 0);
    ApiAppendObject(twice, *tricky, 3, 0);
    ASSERT_TRUE(ApiReadDayAppointments(twice.data(), twice.size(), 3, read));
    // With two copies in a row, a wrong choice for the first would leave the second starting in
    // the middle of a stream.
    ASSERT_EQ(read.size(), 2u);
    EXPECT_FALSE(read[0].busyOnly);
    EXPECT_STREQ(static_cast<OmbraTermin&>(*read[1].object).GetText().GetS(), "Tricky");

    ApiBytes task;
    OmbraAufgabe a;
    a.SetId(5, 0);
    ApiAppendObject(task, a, 3, 0);
    struct Case {
        const char* what;
        ApiBytes bytes;
        int version;
    };
    // Each case changes one thing about a body that reads well. The last keeps the bytes and
    // changes only the version, so nothing but the version can cause its refusal.
    const Case cases[] = {
        {"cut by one byte", ApiBytes(body.begin(), body.end() - 1), 3},
        {"a byte behind",
         [&] {
             ApiBytes b = body;
             b.push_back(0);
             return b;
         }(),
         3},
        {"a task among them",
         [&] {
             ApiBytes b = body;
             b.insert(b.end(), task.begin(), task.end());
             return b;
         }(),
         3},
        {"one byte", ApiBytes{0x10}, 3},
        {"version 4", body, 4},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(ApiReadDayAppointments(c.bytes.data(), c.bytes.size(), c.version, read)) << c.what;
        // The vector still holds the two appointments read above when the loop starts, so the
        // first case also proves that a failed read empties it.
        EXPECT_TRUE(read.empty()) << c.what;
    }
}

TEST(ApiCompressionTest, TheEmptyBodyIsTheCompressedFormOfNothing)
{
    ApiBytes packed;
    DeflateBuffer(nullptr, 0, packed);
    // 78 9C is the zlib header, 03 00 an empty final block, and 00 00 00 01 the Adler-32 checksum
    // of no data.
    EXPECT_EQ(packed, Bytes({0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
    ApiBytes back;
    EXPECT_EQ(InflateBuffer(packed.data(), packed.size(), back), ApiInflateOk);
    EXPECT_TRUE(back.empty());
}

TEST(ApiCompressionTest, RoundTripDamageAndTheLimit)
{
    ApiBytes data;
    uint32_t seed = 12345;
    for (int i = 0; i < 50000; ++i) {   // hardly compressible: the output grows past 10000
        // The fixed seed makes the bytes the same in each run, and unsigned arithmetic wraps
        // without undefined behaviour. The top byte is taken because the low bits of such a
        // generator repeat after short periods.
        seed = seed * 1103515245u + 12345u;
        data.push_back(static_cast<unsigned char>(seed >> 24));
    }
    ApiBytes packed, back;
    DeflateBuffer(data.data(), data.size(), packed);
    // Makes sure the packed data really exceeds one step, so that the growing of the buffer is
    // exercised.
    EXPECT_GT(packed.size(), ApiZlibStep);
    EXPECT_EQ(InflateBuffer(packed.data(), packed.size(), back), ApiInflateOk);
    EXPECT_EQ(back, data);
    // A damaged stream gives what could be decoded, no more.
    ApiBytes cut(packed.begin(), packed.begin() + long(packed.size() / 2));
    EXPECT_EQ(InflateBuffer(cut.data(), cut.size(), back), ApiInflateOk);
    EXPECT_LT(back.size(), data.size());
    // The size check before it keeps this comparison within data.
    EXPECT_TRUE(std::equal(back.begin(), back.end(), data.begin()));
    ApiBytes garbage = Bytes("not a zlib stream");
    // ApiInflateOk does not say that the stream was whole. A caller has to judge the decoded bytes
    // themselves, here none.
    EXPECT_EQ(InflateBuffer(garbage.data(), garbage.size(), back), ApiInflateOk);
    EXPECT_TRUE(back.empty());
    // A body beyond the limit is refused whole; one exactly at it passes.
    ApiBytes zeros(100000, 0);
    DeflateBuffer(zeros.data(), zeros.size(), packed);
    // The limit counts unpacked bytes: the zeros pack into far less than 99999 bytes and are still
    // refused.
    EXPECT_EQ(InflateBuffer(packed.data(), packed.size(), back, 99999), ApiInflateTooLarge);
    EXPECT_TRUE(back.empty());
    EXPECT_EQ(InflateBuffer(packed.data(), packed.size(), back, 100000), ApiInflateOk);
    EXPECT_EQ(back.size(), 100000u);
}

TEST(ApiFormTest, LoginBodyEncodesByteByByte)
{
    // A space becomes "+", so a real plus must be written as %2B, and the percent sign itself as
    // %25. The tilde and the exclamation mark pass unchanged.
    EXPECT_EQ(ApiFormEncode("a b%\xE9&+=~!"), "a+b%25%E9%26%2B%3D~!");
    EXPECT_EQ(ApiFormEncode("\x01\x7F\x80"), "%01%7F%80");
    // Only the values are encoded; the "&" and "=" between the fields must stay bare for the form
    // to split.
    EXPECT_EQ(ApiLoginBody("Anna Maria", "50%", 3), "Name=Anna+Maria&Pwd=50%25&Version=3");
}

TEST(ApiAnswersTest, HeadsByteForByte)
{
    // The cookie argument is a complete header line with its own line end, so a head can insert it
    // as it is, and an empty string leaves no gap.
    const std::string cookie = "Set-Cookie: TidoraSession=1X2; path=/\r\n";
    EXPECT_EQ(ApiHead200(12, ""), "HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n");
    EXPECT_EQ(ApiHead200(0, cookie), "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n" + cookie + "\r\n");
    EXPECT_EQ(ApiHeadObject(201, 0, ""), "HTTP/1.1 201 OK\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(ApiHeadLogin(3, cookie), "HTTP/1.1 200 OK\r\nContent-Type: application/octect-stream\r\nContent-Length: "
                                       "0\r\nTidora-Version: 3\r\n" +
                                           cookie + "\r\n");
    // 102 is the length of the HTML text that follows, so changing that text means changing the
    // number too.
    EXPECT_EQ(ApiAnswer403(""), "HTTP/1.1 403 Forbidden\r\nContent-Type: text/html\r\nContent-Length: 102\r\n\r\n"
                                "<head><title>Forbidden character in URL</title></head><body><h1>Forbidden "
                                "character in URL</h1></body>");
    // The flag adds the "Connection: close" line. The length 6 counts the four characters of
    // "<br>" as well.
    EXPECT_EQ(ApiAnswer404Report("no<br>", true, cookie),
              "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 6\r\nConnection: close\r\n" +
                  cookie + "\r\nno<br>");
    EXPECT_EQ(ApiAnswer404Report("no", false, ""),
              "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 2\r\n\r\nno");
    EXPECT_EQ(ApiAnswer409(cookie), "HTTP/1.1 409 Conflict\r\nContent-Length: 0\r\n" + cookie + "\r\n");
}

TEST(ApiRequestsTest, TheClientsRequestsByteForByte)
{
    const std::string cookie = ApiCookieLine("12X34");
    EXPECT_EQ(ApiRequestGetKals(""), "GET /tidoragetkals.add HTTP/1.1\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(ApiRequestGetUnique(cookie),
              "GET /tidoragetunique.add HTTP/1.1\r\nContent-Length: 0\r\nCookie: TidoraSession=12X34;\r\n\r\n");
    // The login request includes its body, and 22 is the length of that form text. The requests
    // below that take a length end with the empty line, and the body is sent after them.
    EXPECT_EQ(ApiRequestLogin("Name=a&Pwd=b&Version=3", ""),
              "POST /tidoralogin.add HTTP/1.1\r\nContent-Length: 22\r\n\r\nName=a&Pwd=b&Version=3");
    EXPECT_EQ(ApiRequestSearch(9, ""), "PUT /tidorasearch.add?Direct=1 HTTP/1.1\r\nContent-Length: 9\r\n\r\n");
    // Kinds 2 and 4 are recurring and go to the same urls as their single kinds; the object stream
    // itself tells them apart.
    EXPECT_EQ(ApiRequestSave(2, 5, ""), "PUT /tidorasavetermin.add?Direct=1 HTTP/1.1\r\nContent-Length: 5\r\n\r\n");
    EXPECT_EQ(ApiRequestSave(4, 5, ""), "PUT /tidorasaveaufgabe.add?Direct=1 HTTP/1.1\r\nContent-Length: 5\r\n\r\n");
    EXPECT_EQ(ApiRequestSave(5, 5, ""), "PUT /tidorasaveereignis.add?Direct=1 HTTP/1.1\r\nContent-Length: 5\r\n\r\n");
    EXPECT_EQ(ApiRequestGetObject(42, ""),
              "GET /tidoragetobject.add?Direct=1&Id=42 HTTP/1.1\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(ApiRequestGetKalRight(101, ""),
              "GET /tidoragetkalright.add?Kal=101 HTTP/1.1\r\nContent-Length: 0\r\n\r\n");
    // This is a GET that announces a body, since the requested ids don't travel in the url.
    EXPECT_EQ(ApiRequestGetObjects(8, ""),
              "GET /tidoragetobjects.add?Encrypted=1 HTTP/1.1\r\nContent-Length: 8\r\n\r\n");
    EXPECT_EQ(ApiRequestMultiOperation(8, ""),
              "PUT /tidoramultioperation.add?Encrypted=1 HTTP/1.1\r\nContent-Length: 8\r\n\r\n");
}

TEST(AddUrlTableTest, FortyNamesInOrderEitherSlashAnyCase)
{
    for (int i = 0; i < AddUrlCount; ++i) {
        std::string name = AddUrlName(AddUrl(i));
        // Looking up each name must return its own number, which fails if two entries are swapped
        // against the enumeration or share a name.
        EXPECT_EQ(FindAddUrl(name), AddUrl(i)) << name;
        name[0] = '\\';
        EXPECT_EQ(FindAddUrl(name), AddUrl(i)) << name;
    }
    EXPECT_EQ(FindAddUrl("\\TIDORAGETKALS.ADD"), AddUrl::TidoraGetKals);
    EXPECT_EQ(FindAddUrl("/TidoraGetKals.add"), AddUrl::TidoraGetKals);
    // The whole name has to match: a doubled ending, a directory in front or a missing slash finds
    // nothing.
    EXPECT_EQ(FindAddUrl("\\tidoragetkals.add.add"), AddUrl::None);
    EXPECT_EQ(FindAddUrl("\\dir\\tidoragetkals.add"), AddUrl::None);
    EXPECT_EQ(FindAddUrl("tidoragetkals.add"), AddUrl::None);
    EXPECT_EQ(FindAddUrl("\\searchfreecont.add"), AddUrl::SearchFreeCont);
    EXPECT_EQ(std::string(AddUrlName(AddUrl::TidoraMultiOperation)), "/tidoramultioperation.add");
    // The client interface's urls come first and the browser's begin with DoLogin, so comparing a
    // number with AddUrlClientCount separates the two groups. A new client url belongs before
    // DoLogin.
    EXPECT_EQ(int(AddUrl::DoLogin), AddUrlClientCount);
    EXPECT_EQ(AddUrlName(AddUrl::None), nullptr);
}

// Stands in for a connection: it hands out a string byte by byte and notes the timeout asked for
// with each read.
class StringSource : public ApiByteSource {
public:
    explicit StringSource(std::string bytes) : m_bytes(std::move(bytes)) {}
    bool ReadByte(unsigned char& byte, int timeoutSeconds) override
    {
        // Noted before the end is tested, so a read that fails is recorded as well.
        timeouts.push_back(timeoutSeconds);
        // The end of the string acts like a connection that delivers nothing more.
        if (m_pos >= m_bytes.size())
            return false;
        byte = static_cast<unsigned char>(m_bytes[m_pos++]);
        return true;
    }
    std::vector<int> timeouts;

private:
    std::string m_bytes;
    size_t m_pos = 0;
};

TEST(ApiAnswerReaderTest, StatusHeadersCookieAndBody)
{
    // "rest" stands behind the announced three bytes, so a body reader that ignored the length
    // would return too much. The cookie's attributes after the first ";" must not become part of
    // its value.
    StringSource s("HTTP/1.1 200 OK\r\nContent-Type: application/octect-stream\r\nContent-Length: 3\r\n"
                   "Tidora-Version: 3\r\nSet-Cookie: TidoraSession=12X345; path=/; HttpOnly\r\n\r\nabcrest");
    ApiAnswerHead head;
    ASSERT_TRUE(ApiReadAnswerHead(s, ApiShortTimeout, head));
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.serverVersion, 3);
    EXPECT_EQ(head.contentLength, 3);
    EXPECT_TRUE(head.hasCookie);
    EXPECT_EQ(head.cookie, "12X345");
    EXPECT_EQ(ApiCookieLine(head.cookie), "Cookie: TidoraSession=12X345;\r\n");
    ApiBytes body;
    ASSERT_TRUE(ApiReadAnswerBody(s, head.contentLength, body));
    EXPECT_EQ(body, Bytes("abc"));
    // The first byte is awaited with the timeout the caller chose, since the server may still be
    // working; by the end of the body the line timeout is in use.
    EXPECT_EQ(s.timeouts.front(), ApiShortTimeout);
    EXPECT_EQ(s.timeouts.back(), ApiLineTimeout);
    EXPECT_EQ(ApiBatchTimeout(1000), 5020);
}

TEST(ApiAnswerReaderTest, RefusedHeads)
{
    struct Case {
        std::string bytes;
        bool ok;
        std::string cookie;
    };
    // The flag tells whether the head is accepted. A 409 is accepted, as the status is for the
    // caller to judge, while a negative or oversized length and an overlong line are refused. A
    // cookie of 250 characters is not refused but cut to 198.
    const Case cases[] = {
        {"HTTP/1.0 200 OK\r\n\r\n", false, ""},
        {"HTTP/1.1 409 Conflict\r\n\r\n", true, ""},
        {"HTTP/1.1 200 OK\r\ncontent-length: 5\r\n\r\n", true, ""},   // case counts: not the length
        {"HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", false, ""},
        {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n", false, ""},
        {"HTTP/1.1 200 OK\r\n" + std::string(2000, 'x') + "\r\n\r\n", false, ""},
        {"HTTP/1.1 200 OK\r\nSet-Cookie: TidoraSession=" + std::string(250, '7') + "\r\n\r\n", true,
         std::string(198, '7')},
        {"HTTP/1.1 200 OK\r\nContent-Length: 1\r\n", false, ""},   // ends before the empty line
    };
    for (const Case& c : cases) {
        StringSource s(c.bytes);
        ApiAnswerHead head;
        // Only the first 60 characters go into the failure message, because one case has a line of
        // 2000.
        EXPECT_EQ(ApiReadAnswerHead(s, 20, head), c.ok) << c.bytes.substr(0, 60);
        if (c.ok) {
            EXPECT_EQ(head.cookie, c.cookie);
            // None of the accepted cases has a Content-Length in the expected spelling, so the
            // length stays 0 in each of them.
            EXPECT_EQ(head.contentLength, 0);
        }
    }
}

}   // namespace
