// The receiving check of a file hand-over's data.
#include "FileHandOverData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(FileHandOverData, AcceptsOnlyBoundedTerminatedNames)
{
    const std::string good("C:\\data\\file.ics", 17);   // with its terminating zero
    // The limit counts the terminating zero, so the longest accepted name has kMaxHandOverBytes -
    // 1 characters.
    std::vector<char> longest(kMaxHandOverBytes, 'a');
    longest.back() = 0;
    // One byte over the limit is refused although the data ends properly with a zero.
    std::vector<char> tooLong(kMaxHandOverBytes + 1, 'a');
    tooLong.back() = 0;
    const char unterminated[4] = {'a', 'b', 'c', 'd'};
    // The last byte is a zero as required, but the one at index 1 would cut the name down to "a"
    // for a reader of C strings.
    const char embedded[6] = {'a', 0, 'b', 'c', 'd', 0};
    // A lone zero is an empty name. It is reported as EmbeddedZero, so an accepted name has at
    // least one character.
    const char empty[1] = {0};

    struct Case {
        uintptr_t kind;
        const void* data;
        size_t length;
        HandOverCheck expected;
    } const cases[] = {
        {666, good.data(), good.size(), HandOverCheck::Accepted},
        {666, longest.data(), longest.size(), HandOverCheck::Accepted},
        {665, good.data(), good.size(), HandOverCheck::WrongKind},
        {666, nullptr, 10, HandOverCheck::NoData},
        {666, good.data(), 0, HandOverCheck::NoData},
        {666, tooLong.data(), tooLong.size(), HandOverCheck::TooLong},
        {666, unterminated, sizeof unterminated, HandOverCheck::NotTerminated},
        // The length ends before the zero: the name is not terminated within it.
        {666, good.data(), good.size() - 1, HandOverCheck::NotTerminated},
        {666, embedded, sizeof embedded, HandOverCheck::EmbeddedZero},
        {666, empty, sizeof empty, HandOverCheck::EmbeddedZero},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        // The old content shows whether a refusal clears the name; a refused hand-over must not
        // leave an earlier name for the caller to use.
        std::string name = "old";
        EXPECT_EQ(CheckHandOverData(cases[i].kind, cases[i].data, cases[i].length, name), cases[i].expected)
            << "case " << i;
        if (cases[i].expected == HandOverCheck::Accepted) {
            // The name comes without its terminating zero: 17 bytes of data give 16 characters.
            EXPECT_EQ(name.size() + 1, cases[i].length) << "case " << i;
        } else {
            EXPECT_TRUE(name.empty()) << "case " << i;
        }
    }
    std::string name;
    ASSERT_EQ(CheckHandOverData(666, good.data(), good.size(), name), HandOverCheck::Accepted);
    EXPECT_EQ(name, "C:\\data\\file.ics");
}

}   // namespace
