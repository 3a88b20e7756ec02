// Paths and patterns: the wildcard rules, matching of stored paths against selection items,
// the rewriting to a destination, the checks on paths read from an archive, volume names.
#include "SichPath.h"
#include "SichSelection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>

namespace {

// One text and one pattern with the expected answer; patterns are compared without regard to case.
struct WildcardCase {
    const char* text;
    const char* pattern;
    bool match;
};

TEST(SichPathTest, WildcardsFollowTheToolsRules)
{
    // A star may stand for nothing while more pattern follows: "b" matches "*b", and in "aab" the
    // star of "a*ab" takes no character. At the end of a pattern it needs at least one, so "a"
    // fails "a*" and an empty text fails "*". A backslash is an ordinary character, not an escape.
    // "abcb" against "*b" needs a matcher that goes on past the first b. Case folding reaches
    // beyond ASCII, as the pairs of high bytes show.
    const WildcardCase cases[] = {
        {"brief", "*", true},    {"", "*", false},           {"", "", true},         {"a", "", false},
        {".doc", ".*", true},    {"", ".*", false},          {".", ".*", false},     {"abc", "a?c", true},
        {"ac", "a?c", false},    {"ABC", "abc", true},       {"aXbXc", "a*c", true}, {"ab", "a*", true},
        {"a", "a*", false},      {"abcb", "*b", true},       {"b", "*b", true},      {"ba", "*b", false},
        {"abc", "*?c", true},    {"xbrief", "?brief", true}, {"\xe4", "\xc4", true}, {"\xff", "\x9f", true},
        {"a*b", "a\\*b", false}, {"aab", "a*ab", true},      {"ab", "a*ab", false},
    };
    for (const WildcardCase& c : cases)
        EXPECT_EQ(SichPath::MatchWildcard(c.text, c.pattern), c.match) << c.text << " / " << c.pattern;
}

TEST(SichPathTest, ManyStarsStayFast)
{
    // The text has no b, so the pattern can never match, and a matcher that tries each split of
    // the text among the 99 stars would practically never end. The length 399 is also the longest
    // stored path that IsSafeStoredPath accepts.
    std::string text(399, 'a');
    std::string pattern;
    for (int i = 0; i < 99; ++i)
        pattern += "*a";
    pattern += "b";
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(SichPath::MatchWildcard(text, pattern));
    EXPECT_TRUE(SichPath::MatchWildcard(text + "b", pattern));
    // One second covers both calls; the steady clock keeps a change of the system time out of the
    // measurement.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(SichPathTest, SplitFollowsTheWindowsRules)
{
    // The last dot starts the extension, which keeps its dot, and the directory keeps its
    // separators at both ends, so the four parts put together give the path again.
    SichPathParts p = SichPath::Split("c:\\daten\\texte\\brief.2024.doc");
    EXPECT_EQ(p.drive, "c:");
    EXPECT_EQ(p.directory, "\\daten\\texte\\");
    EXPECT_EQ(p.name, "brief.2024");
    EXPECT_EQ(p.extension, ".doc");
    // Without a separator the name begins right after the drive's colon, and wildcards are split
    // like other characters.
    p = SichPath::Split("a:*.*");
    EXPECT_EQ(p.drive, "a:");
    EXPECT_EQ(p.directory, "");
    EXPECT_EQ(p.name, "*");
    EXPECT_EQ(p.extension, ".*");
    // Forward slashes separate too. A name without a dot has an empty extension, which decides how
    // "*.*" and "*" match below.
    p = SichPath::Split("/tmp/x/README");
    EXPECT_EQ(p.directory, "/tmp/x/");
    EXPECT_EQ(p.name, "README");
    EXPECT_EQ(p.extension, "");
}

struct MatchCase {
    const char* path;
    const char* pattern;
    bool recursive;
    bool match;
};

TEST(SichPathTest, StoredPathsMatchPatterns)
{
    const MatchCase cases[] = {
        {"c:\\daten\\README", "c:\\daten\\*.*", false, false},   // no extension
        {"c:\\daten\\README", "c:\\daten\\*", false, true},
        {"c:\\daten\\a.txt", "c:\\daten\\*", false, false},   // "*" only without extension
        {"c:\\daten\\sub\\a.txt", "c:\\daten\\*.txt", false, false},
        {"c:\\daten\\sub\\a.txt", "c:\\daten\\*.txt", true, true},
        {"C:\\DATEN\\A.TXT", "c:\\daten\\*.txt", false, true},
        {"d:\\daten\\a.txt", "c:\\daten\\*.txt", false, false},
        {"c:\\daten\\a.txt", "*.txt", false, true},            // no directory: every one
        {"c:/daten/a.txt", "c:\\daten\\*.txt", false, true},   // separators alike
        {"c:\\datenbank\\a.txt", "c:\\daten\\*.txt", true, false},
        {"c:\\daten\\a.txt", "\\daten\\*.txt", false, true},   // no drive: every one
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(SichPath::MatchPath(c.path, c.pattern, c.recursive), c.match) << c.path << " / " << c.pattern;
}

// The pattern is the one that selected the path; MakeDestPath needs it to know which part of the
// stored directory lies below the selected folder.
struct DestCase {
    const char* path;
    const char* pattern;
    const char* destination;
    bool recursive;
    const char* result;
};

TEST(SichPathTest, RestoredPathsAreRewrittenToTheDestination)
{
    const DestCase cases[] = {
        {"c:\\daten\\texte\\a\\brief.doc", "c:\\daten\\texte\\*.*", "d:\\neu\\*.*", true, "d:\\neu\\a\\brief.doc"},
        {"c:\\daten\\a.txt", "c:\\daten\\*.txt", "d:\\alt\\*.bak", false, "d:\\alt\\a.bak"},
        {"c:\\daten\\a.txt", "c:\\daten\\*.txt", "d:\\alt\\x.*", false, "d:\\alt\\x.txt"},
        {"c:\\daten\\a.txt", "c:\\daten\\*.txt", "d:*.*", false, "d:\\daten\\a.txt"},
        {"c:\\daten\\a.txt", "c:\\daten\\*.txt", "*.bak", false, "c:\\daten\\a.bak"},
        // A destination that names a directory without a drive keeps the result on no drive
        // taken from the archive.
        {"e:\\daten\\a.txt", "\\daten\\*.txt", "\\alt\\*.*", false, "\\alt\\a.txt"},
        // Recursive with a pattern without directory: the stored directory goes below the
        // destination, never beside it.
        {"c:\\daten\\a\\b.txt", "*.txt", "d:\\neu\\*.*", true, "d:\\neu\\daten\\a\\b.txt"},
        {"\\\\srv\\share\\b.txt", "*.txt", "\\neu\\*.*", true, "\\neu\\srv\\share\\b.txt"},
    };
    for (const DestCase& c : cases)
        EXPECT_EQ(SichPath::MakeDestPath(c.path, c.pattern, c.destination, c.recursive), c.result) << c.path;
}

TEST(SichPathTest, SelectionItemsDecideInTheirOrder)
{
    SichSelection to;
    to.kind = SichSelectPatternTo;
    to.pattern = "c:\\daten\\*.txt";
    to.destination = "d:\\alt\\*.bak";
    // Left at its defaults, an item accepts files and tables alike.
    SichSelection all;
    std::string path = "c:\\daten\\a.txt";
    EXPECT_TRUE(to.MatchFile(path));
    // MatchFile changes its argument: on a match the path becomes the destination path.
    EXPECT_EQ(path, "d:\\alt\\a.bak");
    path = "c:\\daten\\sub\\a.txt";
    EXPECT_FALSE(to.MatchFile(path));
    // A refused path stays as it was, so a further item can still be tried with the stored name.
    EXPECT_EQ(path, "c:\\daten\\sub\\a.txt");
    EXPECT_TRUE(all.MatchFile(path));
    EXPECT_TRUE(all.MatchTable(30, 5));
    SichSelection table;
    table.kind = SichSelectTable;
    table.fileset = 30;
    table.table = 5;
    EXPECT_TRUE(table.MatchTable(30, 5));
    EXPECT_FALSE(table.MatchTable(30, 6));
    EXPECT_FALSE(table.MatchFile(path));
    // For a whole file set the table number plays no part: 99 matches although the item names no
    // table.
    SichSelection fileset;
    fileset.kind = SichSelectFileset;
    fileset.fileset = 30;
    EXPECT_TRUE(fileset.MatchTable(30, 99));
    EXPECT_FALSE(fileset.MatchTable(31, 5));
}

TEST(SichPathTest, PathsFromAnArchiveThatCouldLeadAwayAreRefused)
{
    // Dots do no harm inside a name (a..b.txt), as a single "." component or as one trailing dot.
    // A drive without a root and a network share are accepted as well.
    const char* good[] = {"c:\\daten\\a.txt", "a.txt",           "sub\\a.txt",   "\\\\server\\share\\a.txt",
                          "c:x.txt",          "c:\\a\\.\\b.txt", "/tmp/x/a.txt", ".profile",
                          "a..b.txt",         "c:\\a\\b.\\c"};
    for (const char* p : good)
        EXPECT_TRUE(SichPath::IsSafeStoredPath(p)) << p;
    // A component of dots is refused with either separator, also as "..." or with a trailing
    // space, since Windows drops trailing dots and spaces from names. A colon may stand just
    // behind a drive letter, which rules out stream names, "c::" and "1:". Device prefixes,
    // wildcards and control characters are refused too. The last literal is split because \x01b
    // would be read as one hexadecimal escape.
    const char* bad[] = {"",
                         "c:\\daten\\..\\windows\\x.dll",
                         "..\\x",
                         "a\\..",
                         "a/../../etc/passwd",
                         "c:\\a\\...\\b",
                         "c:\\a\\.. \\b",
                         "c:\\a\\b.txt:stream",
                         "c::\\a",
                         "1:\\a",
                         "\\\\?\\c:\\x",
                         "\\\\.\\pipe\\x",
                         "a\\x*.txt",
                         "a\\x?.txt",
                         "a<b",
                         "a\x01"
                         "b"};
    for (const char* p : bad)
        EXPECT_FALSE(SichPath::IsSafeStoredPath(p)) << p;
    // The limit lies between these two lengths: 399 characters pass, 400 do not.
    EXPECT_TRUE(SichPath::IsSafeStoredPath(std::string(399, 'x')));
    EXPECT_FALSE(SichPath::IsSafeStoredPath(std::string(400, 'x')));
}

TEST(SichPathTest, VolumesAreNamedAndRecognised)
{
    // The first volume keeps the plain name; from the second on the number goes before the
    // extension, or to the end if there is none.
    EXPECT_EQ(SichPath::VolumeName("a:\\sich.out", 1), "a:\\sich.out");
    EXPECT_EQ(SichPath::VolumeName("a:\\sich.out", 2), "a:\\sich2.out");
    EXPECT_EQ(SichPath::VolumeName("a:\\sich.out", 13), "a:\\sich13.out");
    EXPECT_EQ(SichPath::VolumeName("backup", 3), "backup3");
    // The 3 passed below is the highest volume number accepted, so sich4.out is refused. The
    // folder of the archive path and the case of letters do not count, and leading zeros are
    // allowed. The row of twenty nines exceeds 64 bits and must not wrap round to a small, valid
    // number.
    const std::pair<const char*, bool> names[] = {
        {"sich.out", true},
        {"sich2.out", true},
        {"SICH3.OUT", true},
        {"sich4.out", false},
        {"sichx.out", false},
        {"sich2.txt", false},
        {"sic.out", false},
        {"sich00000000000000000000002.out", true},
        {"sich99999999999999999999.out", false},
    };
    for (const auto& n : names)
        EXPECT_EQ(SichPath::IsVolumeName(n.first, "a:\\sich.out", 3), n.second) << n.first;
}

TEST(SichPathTest, NumbersAreDecimalPrefixes)
{
    EXPECT_EQ(SichPath::ReadNumber("1440"), 1440);
    EXPECT_EQ(SichPath::ReadNumber("12abc"), 12);
    // Without a leading digit the result is 0, which a caller cannot tell from a real "0".
    EXPECT_EQ(SichPath::ReadNumber("x"), 0);
    EXPECT_EQ(SichPath::ReadNumber(""), 0);
    EXPECT_EQ(SichPath::ReadNumber("-5"), -5);
    // Too large a number stops at the limit of long; 23 digits are too many for a long of 32 or of
    // 64 bits.
    EXPECT_EQ(SichPath::ReadNumber("99999999999999999999999"), LONG_MAX);
    EXPECT_EQ(SichPath::ReadNumber("-99999999999999999999999"), LONG_MIN);
}

}   // namespace
