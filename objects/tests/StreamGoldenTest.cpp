// Golden bytes of the object stream: every class in versions 1 to 3, written byte for byte as
// the files under testdata/objects/ give them, read back, written again, and refused when cut.
#include <gtest/gtest.h>

#include "GoldenFiles.h"
#include "KalObjectFactory.h"
#include "ObjectFixtures.h"
#include "OmbraTermin.h"

namespace {

// Not zero, so that stray zero bytes written behind the object show up.
constexpr unsigned char Guard = 0xA5;

// FillStream into a buffer of exactly GetStreamSize bytes followed by guard bytes.
std::vector<unsigned char> Write(const OmbraObject& object, int shortForm, int version)
{
    const int32_t size = object.GetStreamSize(shortForm, version);
    EXPECT_GE(size, 0);
    std::vector<unsigned char> buffer(static_cast<size_t>(size) + 16, Guard);
    // FillStream returns the position behind its last byte, which must agree with the size
    // announced before; callers allocate by that size.
    unsigned char* end = object.FillStream(buffer.data(), shortForm, version);
    EXPECT_EQ(end, buffer.data() + size) << "FillStream wrote another length than GetStreamSize gave";
    for (size_t i = static_cast<size_t>(size); i < buffer.size(); ++i)
        EXPECT_EQ(buffer[i], Guard) << "FillStream wrote behind its size at " << i;
    // Drops the guard bytes, so that callers compare only what belongs to the object.
    buffer.resize(static_cast<size_t>(size));
    return buffer;
}

// Each case names a golden file and brings the maker of the matching object, the version, the
// short form mark and the differences expected after reading.
class GoldenStream : public testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenStream, FillStreamWritesTheGoldenBytes)
{
    const GoldenCase& c = GetParam();
    const std::vector<unsigned char> golden = LoadGolden(c.file);
    ASSERT_FALSE(golden.empty());
    const auto object = c.make();
    // The size is checked on its own first, so a wrong length is reported as such and not only as
    // differing bytes.
    EXPECT_EQ(object->GetStreamSize(c.shortForm, c.version), static_cast<int32_t>(golden.size()));
    EXPECT_EQ(Write(*object, c.shortForm, c.version), golden);
}

TEST_P(GoldenStream, ReadsBackAndWritesTheSameBytesAgain)
{
    const GoldenCase& c = GetParam();
    const std::vector<unsigned char> golden = LoadGolden(c.file);
    ASSERT_GE(golden.size(), 2u);
    // The factory has only the bytes to choose the class from; the object built by the case then
    // tells whether the choice was right.
    auto read = KalObjectFactory::CreateForStream(golden.data(), golden.size());
    ASSERT_TRUE(read);
    const auto original = c.make();
    EXPECT_EQ(read->GetKalObjectType(), original->GetKalObjectType());

    const unsigned char* cursor = golden.data();
    int32_t remaining = static_cast<int32_t>(golden.size());
    // Cursor and remaining count are passed by reference: success moves them past the object,
    // failure must leave both alone. The short form branch relies on this when it reads again from
    // the same cursor.
    const int ok = read->ReadFromStream(cursor, remaining, 0, c.version);
    if (c.shortForm) {
        // ReadFromStream expects the full appointment block; ReadShortFromStream reads it,
        // without the texts and marks the short form leaves out, and writes it again the same.
        EXPECT_EQ(ok, 0);
        EXPECT_EQ(cursor, golden.data());
        EXPECT_EQ(remaining, static_cast<int32_t>(golden.size()));
        auto* termin = dynamic_cast<OmbraTermin*>(read.get());
        ASSERT_NE(termin, nullptr);
        ASSERT_EQ(termin->ReadShortFromStream(cursor, remaining, c.version), 1);
        EXPECT_EQ(remaining, 0);
        // Exactly these two differences may remain, since the texts and marks left out of the
        // short form cannot come back.
        EXPECT_EQ(read->Compare(*original), KalChangeContent | KalChangeType);
        EXPECT_EQ(Write(*read, 1, c.version), golden);
        const unsigned char* again = golden.data();
        // Claims one byte less than the short form needs, which must be refused without moving the
        // cursor.
        int32_t left = static_cast<int32_t>(golden.size()) - 1;
        EXPECT_EQ(termin->ReadShortFromStream(again, left, c.version), 0);
        EXPECT_EQ(again, golden.data());
        return;
    }
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(cursor, golden.data() + golden.size());
    EXPECT_EQ(remaining, 0);
    // The difference must equal the one noted in the case, so losing more than expected fails, and
    // so does losing less.
    EXPECT_EQ(read->Compare(*original), c.lostOnRead);
    EXPECT_EQ(read->GetId(), original->GetId());
    EXPECT_EQ(read->GetSeqNoChange(), original->GetSeqNoChange());
    EXPECT_EQ(read->GetLastModifiedDate(), original->GetLastModifiedDate());
    EXPECT_EQ(read->GetLastModifiedTime(), original->GetLastModifiedTime());
    EXPECT_EQ(read->GetErinnerung().GetId(), original->GetErinnerung().GetId());
    // Only recurring objects have this part. The assertion inside ends the test before a missing
    // part would be dereferenced.
    if (original->GetWiederkehrend() != nullptr) {
        ASSERT_NE(read->GetWiederkehrend(), nullptr);
        EXPECT_EQ(read->GetWiederkehrend()->GetIdW(), original->GetWiederkehrend()->GetIdW());
        EXPECT_EQ(read->GetWiederkehrend()->GetObjectIdW(), original->GetWiederkehrend()->GetObjectIdW());
    }
    EXPECT_EQ(Write(*read, 0, c.version), golden);
}

// Cuts each file at every length from 0 to one byte less than the whole. Short form files belong
// here too, as ReadFromStream refuses them even at full length.
TEST_P(GoldenStream, EveryShorterPrefixFailsAndLeavesTheCursor)
{
    const GoldenCase& c = GetParam();
    const std::vector<unsigned char> golden = LoadGolden(c.file);
    const auto original = c.make();
    for (size_t n = 0; n < golden.size(); ++n) {
        // A copy of exactly n bytes, so that a read past its end is an error the sanitizers see.
        std::vector<unsigned char> prefix(golden.begin(), golden.begin() + static_cast<std::ptrdiff_t>(n));
        // A new object for each length, so nothing a refused read may have left behind influences
        // the next one.
        auto object = c.make();
        const unsigned char* cursor = prefix.data();
        int32_t remaining = static_cast<int32_t>(n);
        EXPECT_EQ(object->ReadFromStream(cursor, remaining, 0, c.version), 0) << "prefix of " << n << " bytes";
        EXPECT_EQ(cursor, prefix.data());
        EXPECT_EQ(remaining, static_cast<int32_t>(n));
    }
}

// The file name becomes part of the test name, so it must be unique among the cases and consist of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Objects, GoldenStream, testing::ValuesIn(GoldenCases()),
                         [](const testing::TestParamInfo<GoldenCase>& info) { return info.param.file; });

TEST(GoldenStreamFacts, NewAppointmentIs148BytesAndBeginsWithHeadAndPrivateMark)
{
    const std::vector<unsigned char> golden = LoadGolden("termin_new_v3");
    ASSERT_EQ(golden.size(), 148u);
    const std::vector<unsigned char> begin = {0x10, 0x07, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_TRUE(std::equal(begin.begin(), begin.end(), golden.begin()));

    OmbraTermin privateOne;
    privateOne.SetPrivate(1);
    const std::vector<unsigned char> bytes = Write(privateOne, 0, 3);
    // The byte at index 5 is 0 in the golden start above and becomes 1 once the appointment is
    // private.
    EXPECT_EQ(bytes[5], 1);
}

// Writing clamps the version instead of failing: 4 and 1000 give the bytes of version 3, 0 and -5
// those of version 1.
TEST(GoldenStreamFacts, VersionsOutsideOneToThreeAreWrittenAsTheNearestKnownOne)
{
    const auto meeting = MakeMeeting();
    EXPECT_EQ(Write(*meeting, 0, 4), LoadGolden("termin_v3"));
    EXPECT_EQ(Write(*meeting, 0, 1000), LoadGolden("termin_v3"));
    EXPECT_EQ(Write(*meeting, 0, 0), LoadGolden("termin_v1"));
    EXPECT_EQ(Write(*meeting, 0, -5), LoadGolden("termin_v1"));
}

TEST(GoldenStreamFacts, ReadingRefusesVersionsOutsideOneToThreeBeforeReading)
{
    const std::vector<unsigned char> golden = LoadGolden("termin_v3");
    // Reading does not clamp as writing does. Both neighbours of the valid range, 0 and 4, are
    // tried along with values further out, and cursor and text must stay untouched.
    for (int version : {0, -1, 4, 99}) {
        OmbraTermin t;
        const unsigned char* cursor = golden.data();
        int32_t remaining = static_cast<int32_t>(golden.size());
        EXPECT_EQ(t.ReadFromStream(cursor, remaining, 0, version), 0) << version;
        EXPECT_EQ(cursor, golden.data());
        EXPECT_EQ(t.GetText().Length(), 0);
    }
}

}   // namespace
