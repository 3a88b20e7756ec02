/*
 * Finds test files below a configurable folder, reads them as raw bytes and turns annotated hex
 * into byte vectors. LoadHexFile joins these steps. Nothing is kept between calls; the environment
 * is asked anew each time.
 */
#include "TestData.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace {

bool ReadFile(const std::string& path, std::string& content)
{
    // Binary, since text mode on Windows would change line ends.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    content = s.str();
    return true;
}

}   // namespace

std::string TestDataFile(const std::string& relative)
{
    const char* env = std::getenv("TIDORA_TESTDATA");
    // A variable that is set but empty counts as not set.
    const std::string dir = env != nullptr && env[0] != 0 ? env : TIDORA_TESTDATA;
    return dir + "/" + relative;
}

bool ReadTestDataFile(const std::string& relative, std::string& content)
{
    const std::string path = TestDataFile(relative);
    if (ReadFile(path, content))
        return true;
#ifdef _WIN32
    if (!path.empty() && path[0] == '/') {
        std::string dos = "Z:" + path;
        for (char& c : dos)
            if (c == '/')
                c = '\\';
        return ReadFile(dos, content);
    }
#endif
    return false;
}

std::vector<unsigned char> ParseHex(const std::string& text)
{
    std::vector<unsigned char> bytes;
    // First digit of a pair, -1 when none is pending. "4a" gives 4 * 16 + 10 = 74. A pending digit
    // survives blanks, comments and line ends; a lone digit at the end is dropped.
    int high = -1;
    bool comment = false;
    for (char c : text) {
        if (c == '\n') {
            comment = false;
            continue;
        }
        if (comment)
            continue;
        if (c == '#') {
            comment = true;
            continue;
        }
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            continue;
        const int v = std::isdigit(static_cast<unsigned char>(c))
                          ? c - '0'
                          : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<unsigned char>(high * 16 + v));
            high = -1;
        }
    }
    return bytes;
}

std::vector<unsigned char> LoadHexFile(const std::string& relative)
{
    std::string content;
    const bool ok = ReadTestDataFile(relative, content);
    // EXPECT_TRUE records the failure and goes on, so the caller then gets an empty vector.
    EXPECT_TRUE(ok) << "cannot read " << TestDataFile(relative);
    return ParseHex(content);
}
