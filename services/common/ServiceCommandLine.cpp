/*
 * Parses a service program's command line into a ServiceCommand and derives paths, names and a
 * network target from such text. The helpers walk a zero-terminated string and return the position
 * behind what they read, so each step continues where the last one stopped. Parse expects the text
 * to begin at the first switch, without the program name, which is what AfterFirstWord returns.
 * FirstWord in turn underlies the path functions, and StatisticsTarget reads its two items with
 * the same ReadItem that serves account and password.
 */
#include "ServiceCommandLine.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* SkipBlanks(const char* p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

// An account item: quoted (without the quotes) or up to the next blank; the rest of the
// item beyond the maximum length is dropped.
const char* ReadItem(const char* p, std::string& out)
{
    out.clear();
    if (*p == '"') {
        ++p;
        while (*p && *p != '"') {
            // Characters over the limit are still stepped over; otherwise the tail of a long user
            // name would be read as the password.
            if (out.size() < size_t(ServiceText::MaxAccountLength))
                out += *p;
            ++p;
        }
        // Without a closing quote the item ends at the terminator, which must not be passed.
        if (*p == '"')
            ++p;
        return p;
    }
    while (*p && *p != ' ' && *p != '\t') {
        if (out.size() < size_t(ServiceText::MaxAccountLength))
            out += *p;
        ++p;
    }
    return p;
}

bool Starts(const char* p, const char* with)
{
    for (; *with; ++p, ++with)
        if (*p != *with)
            return false;
    return true;
}

void ReadAccount(const char* p, ServiceCommand& c)
{
    p = SkipBlanks(p);
    p = ReadItem(p, c.user);
    // An empty name, also one given as "", leaves account false and the password unread.
    if (c.user.empty())
        return;
    c.account = true;
    p = SkipBlanks(p);
    ReadItem(p, c.password);
}

}   // namespace

bool ServiceCommand::Interactive() const
{
    if (!account)
        return true;
    // ".\LocalSystem" is reduced to "localsystem" and matches; a name with any other domain in
    // front does not.
    std::string name = user.compare(0, 2, ".\\") == 0 ? user.substr(2) : user;
    for (char& ch : name)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return name == "localsystem";
}

ServiceCommand ServiceCommand::Parse(const char* commandLine, Style style)
{
    ServiceCommand c;
    const char* p = SkipBlanks(commandLine ? commandLine : "");
    auto usage = [](const char* at) { return Starts(at, "/?") || *at == '?'; };
    if (style == Style::Worker && usage(p)) {
        c.action = Usage;
        return c;
    }
    // "/2 /i" gives instance 2 and goes on at "/i". "/12" is no instance, since a blank or the end
    // must follow the digit.
    if (p[0] == '/' && p[1] >= '1' && p[1] <= '9' && (p[2] == ' ' || p[2] == 0)) {
        c.instance = p[1] - '0';
        p += 2;
        if (*p == ' ')
            ++p;
    }
    if (style == Style::DbServer && usage(p)) {
        c.action = Usage;
        return c;
    }
    // Without a switch the action stays RunService, and an instance read above is kept.
    if (p[0] != '/' || !p[1])
        return c;
    char letter = p[1];
    const char* after = p + 2;
    c.letter = letter;
    c.rest = after;
    switch (letter) {
    case 'i':
    case 'a':
        c.action = Install;
        c.autoStart = letter == 'a';
        if (style == Style::Worker) {
            // "/i /d /n .\svc pw" sets dependencies and noSuccessBox, then reads user ".\svc" and
            // password "pw".
            const char* q = SkipBlanks(after);
            if (Starts(q, "/d")) {
                c.dependencies = true;
                q = SkipBlanks(q + 2);
            }
            if (Starts(q, "/n")) {
                c.noSuccessBox = true;
                q += 2;
            } else if (Starts(q, "/x")) {
                c.quiet = true;
                q += 2;
            }
            ReadAccount(q, c);
        } else {
            c.dependencies = true;
            const char* q = after;
            if (Starts(q, " /n")) {
                c.noSuccessBox = true;
                q += 3;
            } else if (Starts(q, " /x")) {
                c.quiet = true;
                q += 3;
            }
            // An account needs a blank in front: in "/i /nabc" the "abc" directly behind the
            // option is not taken as a user.
            if (*q == ' ' || *q == '\t')
                ReadAccount(q, c);
        }
        return c;
    case 'e':
    case 's':
    case 'd':
        c.action = letter == 'e' ? End : letter == 's' ? Start : Delete;
        // Just one of the two flags can be set, as the second test runs only when the first fails.
        if (Starts(after, " /x"))
            c.quiet = true;
        else if (Starts(after, " /n"))
            c.noSuccessBox = true;
        return c;
    case 'r': c.action = RunProgram; return c;
    case 'c': c.action = Configure; return c;
    default:
        if (style == Style::DbServer && letter == 't') {
            c.action = Other;
            return c;
        }
        // An unhandled letter gives the same result as no switch: RunService with letter and rest
        // cleared, though the instance remains.
        c.letter = 0;
        c.rest.clear();
        return c;
    }
}

namespace ServiceText {

std::string FirstWord(const char* commandLine)
{
    const char* p = SkipBlanks(commandLine ? commandLine : "");
    if (*p == '"') {
        const char* end = std::strchr(p + 1, '"');
        // When the closing quote is missing, the whole remaining text counts as the word.
        return end ? std::string(p, size_t(end - p + 1)) : std::string(p);
    }
    const char* end = p;
    while (*end && *end != ' ' && *end != '\t')
        ++end;
    return std::string(p, size_t(end - p));
}

std::string AfterFirstWord(const char* commandLine)
{
    const char* p = SkipBlanks(commandLine ? commandLine : "");
    // The blanks are already skipped, so the word's length, quotes included, is exactly the
    // distance to its end.
    p += FirstWord(p).size();
    return SkipBlanks(p);
}

namespace {
std::string Unquoted(const std::string& word)
{
    if (word.size() >= 1 && word[0] == '"') {
        std::string s = word.substr(1);
        if (!s.empty() && s.back() == '"')
            s.pop_back();
        return s;
    }
    return word;
}
}   // namespace

std::string ProgramFolder(const char* commandLine)
{
    std::string path = Unquoted(FirstWord(commandLine));
    size_t cut = path.find_last_of("\\/:");
    // A bare "x.exe" names no folder and gives an empty text.
    if (cut == std::string::npos)
        return "";
    if (path[cut] == ':')
        return path.substr(0, cut + 1);   // "C:x.exe" -> "C:"
    if (cut >= 1 && path[cut - 1] == ':')
        return path.substr(0, cut + 1);   // "C:\x.exe" -> "C:\"
    if (cut == 0)
        return path.substr(0, 1);   // "\x.exe" -> "\"
    return path.substr(0, cut);
}

std::string ServiceBinaryPath(const char* commandLine, int instance)
{
    // The quotes stay, so a path with blanks remains one word in front of the instance switch.
    std::string path = FirstWord(commandLine);
    if (instance >= 1)
        path += " /" + std::to_string(instance);
    return path;
}

std::string MessageFilePath(const char* commandLine)
{
    return Unquoted(FirstWord(commandLine));
}

std::string InstanceName(const char* plain, const char* format, int instance)
{
    // The format must take exactly one int: "Name%d" with instance 2 gives "Name2". Results are
    // cut at 255 characters.
    if (instance < 1 || !format)
        return plain ? plain : "";
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, instance);
    return buffer;
}

void StatisticsTarget(const std::string& rest, std::string& address, int& port)
{
    // The defaults are set first, so missing or unusable items leave them in place: "host 2000"
    // gives port 2000, while "host 70000" and "host abc" keep 1970.
    address = "127.0.0.1";
    port = 1970;
    const char* p = SkipBlanks(rest.c_str());
    std::string word;
    p = ReadItem(p, word);
    if (word.empty())
        return;
    address = word.substr(0, 99);
    p = SkipBlanks(p);
    ReadItem(p, word);
    long value = std::atol(word.c_str());
    if (value > 0 && value <= 65535)
        port = int(value);
}

}   // namespace ServiceText
