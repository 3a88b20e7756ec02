/*
 * Checks how a command line is split into operands, switches and options with a value, and how
 * number texts are read. Word lists go through Read, which puts a program name in front, builds
 * argv and declares --data as taking a value and --create as a plain switch. The result is then
 * compared with the expected row. Number parsing is a static function and is tested without a
 * command line.
 */
#include "ToolOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Line {
    std::vector<std::string> words;
    bool ok;
    std::vector<std::string> operands;
    const char* data;   // value of --data, or nullptr
    bool create;
};

ToolOptions Read(const std::vector<std::string>& words)
{
    // Static, so the pointers in argv stay valid after the return. The next call replaces these
    // strings, so finish with one result before reading another line.
    static std::vector<std::string> kept;
    kept = words;
    kept.insert(kept.begin(), "tool");
    static std::vector<char*> argv;
    argv.clear();
    // The pointers are taken only after the program name is inserted, because inserting moves the
    // strings.
    for (std::string& w : kept)
        argv.push_back(w.data());
    return ToolOptions(int(argv.size()), argv.data(), {{"--data", true}, {"--create", false}});
}

TEST(ToolOptions, OperandsSwitchesValuesAndRefusals)
{
    // Words are handled from left to right and a refusal ends the reading: "a.ics" is kept before
    // -h but not after --bogus. When an option is repeated, its last value counts.
    const Line lines[] = {
        {{"a.ics", "b.ics"}, true, {"a.ics", "b.ics"}, nullptr, false},
        {{"--data", "d", "a.ics", "--create"}, true, {"a.ics"}, "d", true},
        {{"a.ics", "--data", "one", "--data", "two"}, true, {"a.ics"}, "two", false},
        {{"--data", "--create"}, true, {}, "--create", false},   // a value may look like an option
        {{"--help", "a.ics"}, false, {}, nullptr, false},
        {{"a.ics", "-h"}, false, {"a.ics"}, nullptr, false},
        {{"--bogus", "a.ics"}, false, {}, nullptr, false},
        {{"a.ics", "--data"}, false, {"a.ics"}, nullptr, false},
        {{"-", "-x"}, true, {"-", "-x"}, nullptr, false},   // a single dash is no option
    };
    for (const Line& line : lines) {
        ToolOptions options = Read(line.words);
        std::string shown = line.words.empty() ? "" : line.words[0];
        EXPECT_EQ(options.Ok(), line.ok) << shown;
        std::vector<std::string> operands(options.Operands().begin(), options.Operands().end());
        EXPECT_EQ(operands, line.operands) << shown;
        // A missing value is a null pointer, from which no std::string may be built, so both sides
        // use a placeholder.
        EXPECT_EQ(options.Value("--data") ? std::string(options.Value("--data")) : "(none)",
                  line.data ? std::string(line.data) : "(none)")
            << shown;
        EXPECT_EQ(options.Has("--create"), line.create) << shown;
    }
}

TEST(ToolOptions, NumbersAreWholeAndInRange)
{
    // The whole text must be the number, so blanks on either side and trailing letters are
    // refused, as is a value too large for a long.
    const struct {
        const char* text;
        bool ok;
        long value;
    } cases[] = {{"42", true, 42}, {"-7", true, -7},  {"+3", true, 3},
                 {"", false, 0},   {"abc", false, 0}, {"12x", false, 0},
                 {" 5", false, 0}, {"5 ", false, 0},  {"99999999999999999999999", false, 0},
                 {"0", true, 0}};
    for (const auto& c : cases) {
        long value = -1;
        EXPECT_EQ(ToolOptions::ParseNumber(c.text, value), c.ok) << c.text;
        // The output is compared only on success; for a refused text just the result is checked.
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    long untouched = 9;
    EXPECT_FALSE(ToolOptions::ParseNumber(nullptr, untouched));
    EXPECT_EQ(untouched, 9);
}

}   // namespace
