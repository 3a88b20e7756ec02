/*
 * Keeps an ini file in memory as a list of lines, each holding its raw text beside the parsed
 * kind, name and value. accessfile loads the text and SetText splits it. Lookups scan that list
 * from the top, first for the section header, then for a key up to the next header. Edits set
 * m_changed, and freefile joins the raw texts and replaces the file on disk. Entry operations work
 * in the section last given to gosection, which has to follow accessfile because accessfile clears
 * it.
 */
#include "inifile.h"

#include "String.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A carriage return is dropped at the end but not at the front. For text of blanks alone b runs up
// to e and the result is empty.
std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && (IsBlank(s[e - 1]) || s[e - 1] == '\r'))
        --e;
    return s.substr(b, e - b);
}

// Folds only the letters A to Z, so the result does not depend on the locale. Accented letters in
// different case count as different.
bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = x - 'A' + 'a';
        if (y >= 'A' && y <= 'Z')
            y = y - 'A' + 'a';
        if (x != y)
            return false;
    }
    return true;
}

}   // namespace

// The result of accessfile is not kept here; after a failed read isaccessed() gives 0.
inifile::inifile(const char* name, int mode) : m_name(name ? name : "")
{
    if (mode == 0 || mode == 1)
        accessfile(mode);
}

// Pending changes are written here too, but the result is lost, so a caller who must know calls
// freefile itself. That call resets m_accessed, and nothing is written twice.
inifile::~inifile()
{
    if (m_accessed)
        freefile();
}

int inifile::accessfile(int readonly)
{
    // A repeated accessfile starts afresh: edits not yet written by freefile are dropped.
    m_lines.clear();
    m_section.clear();
    m_changed = 0;
    m_writable = readonly ? 0 : 1;
    std::error_code ec;
    if (!std::filesystem::exists(m_name, ec)) {
        m_accessed = 1;
        return 0;
    }
    std::ifstream in(m_name, std::ios::binary);
    if (!in) {
        m_accessed = 0;
        return -1;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SetText(text);
    m_accessed = 1;
    return 0;
}

int inifile::freefile()
{
    int result = 0;
    // Without a change the file is not touched, so its own line ends survive. One change is enough
    // to give every line CR LF.
    if (m_accessed && m_writable && m_changed) {
        // The temporary file lies beside the target, so the rename stays within one directory.
        std::string temp = m_name + ".tmp";
        {
            // The enclosing block closes the stream before the rename, as Windows does not rename
            // a file that is still open this way.
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            std::string text = GetText();
            out.write(text.data(), std::streamsize(text.size()));
            // Flushing brings out a failed write before the state is tested. A failed open shows
            // up in the same test.
            out.flush();
            if (!out)
                result = -1;
        }
        if (result == 0) {
            std::error_code ec;
            std::filesystem::rename(temp, m_name, ec);
            if (ec) {
                // remove overwrites ec, so the failed rename is recorded in result. The old file
                // is still in place.
                std::filesystem::remove(temp, ec);
                result = -1;
            }
        } else {
            std::error_code ec;
            std::filesystem::remove(temp, ec);
        }
    }
    // The lines go after a failed write as well, so a second freefile has nothing left to write.
    m_lines.clear();
    m_accessed = 0;
    m_writable = 0;
    m_changed = 0;
    return result;
}

void inifile::SetText(const std::string& text)
{
    m_lines.clear();
    size_t pos = 0;
    // A line end at the end of the text adds no empty line: "a\n" is one line, "a\n\n" is two. A
    // last line without a line end counts too.
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        Line line;
        line.raw = text.substr(pos, end - pos);
        if (!line.raw.empty() && line.raw.back() == '\r')
            line.raw.pop_back();
        std::string t = Trim(line.raw);
        if (t.empty() || t[0] == ';') {
            line.kind = 3;
        } else if (t[0] == '[') {
            line.kind = 1;
            size_t close = t.find(']');
            // Without a closing bracket the rest of the line is the name, so "[Pfade" gives
            // "Pfade". Text after the bracket is ignored here but stays in raw.
            line.name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        } else {
            line.kind = 2;
            // The first equals sign splits, so "a=b=c" has key "a" and value "b=c". A line without
            // one is a key with an empty value.
            size_t eq = t.find('=');
            if (eq == std::string::npos) {
                line.name = t;
            } else {
                line.name = Trim(t.substr(0, eq));
                line.value = Trim(t.substr(eq + 1));
            }
        }
        m_lines.push_back(std::move(line));
        pos = end + 1;
    }
}

// Built from raw, not from name and value, which is what preserves the spacing of untouched lines.
std::string inifile::GetText() const
{
    std::string text;
    for (const Line& line : m_lines) {
        text += line.raw;
        text += "\r\n";
    }
    return text;
}

std::string inifile::Unquote(const std::string& value)
{
    // The length test keeps a single quote mark from being taken as its own partner. One pair is
    // removed, no more.
    if (value.size() >= 2) {
        char first = value.front();
        if ((first == '"' || first == '\'') && value.back() == first)
            return value.substr(1, value.size() - 2);
    }
    return value;
}

// For "-12abc" the sign is noted, the digits give 1 and then 12, the letter ends the loop and the
// result is -12. A blank between sign and digits gives 0.
long inifile::ParseLong(const std::string& value)
{
    const char* p = value.c_str();
    while (IsBlank(*p))
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
    }
    unsigned long result = 0;
    while (*p >= '0' && *p <= '9') {
        result = result * 10 + unsigned(*p - '0');
        ++p;
    }
    long v = long(result);
    return negative ? -v : v;
}

// The index holds only until lines are inserted or erased.
int inifile::findsection(const std::string& section) const
{
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == 1 && EqualNoCase(m_lines[i].name, section))
            return int(i);
    return -1;
}

int inifile::sectionend(int header) const
{
    size_t i = size_t(header) + 1;
    while (i < m_lines.size() && m_lines[i].kind != 1)
        ++i;
    return int(i);
}

// header must be a real index. With -1 the scan would cover the lines before the first section, so
// callers test findsection's result first.
int inifile::findentry(int header, const std::string& key) const
{
    int end = sectionend(header);
    for (int i = header + 1; i < end; ++i)
        if (m_lines[size_t(i)].kind == 2 && EqualNoCase(m_lines[size_t(i)].name, key))
            return i;
    return -1;
}

int inifile::sectionexists(const char* section) const
{
    return section && findsection(section) >= 0;
}

int inifile::gosection(const char* section)
{
    // The name is kept even when the section is missing, and no index is stored. Later calls
    // search again, so edits cannot leave a stale position behind.
    m_section = section ? Trim(section) : "";
    return findsection(m_section) >= 0 ? 0 : -1;
}

int inifile::getentry(const char* key, std::string& value) const
{
    value.clear();
    if (!key)
        return -1;
    int header = findsection(m_section);
    if (header < 0)
        return -1;
    int line = findentry(header, Trim(key));
    if (line < 0)
        return -1;
    // Quotes are removed from the returned copy; the stored line keeps them.
    value = Unquote(m_lines[size_t(line)].value);
    return 0;
}

// A cut value still returns 0. With a null buffer or a size of 0 the call just tells whether the
// key exists.
int inifile::getentry(const char* key, char* buffer, int size) const
{
    std::string value;
    int result = getentry(key, value);
    if (buffer && size > 0) {
        size_t n = value.size();
        if (n > size_t(size - 1))
            n = size_t(size - 1);
        std::memcpy(buffer, value.data(), n);
        buffer[n] = 0;
    }
    return result;
}

int inifile::getentry(const char* key, String& value) const
{
    std::string text;
    int result = getentry(key, text);
    // The length is passed to Set as a short, whose largest value is 32767. The result does not
    // tell that text was cut.
    if (text.size() > 32767)
        text.resize(32767);
    value.Set(text.c_str(), short(text.size()));
    if (text.empty())
        value.Clear();
    return result;
}

int inifile::getentrylong(const char* key, long& value) const
{
    std::string text;
    // The text comes without its quotes, so a quoted "12" is read as 12 too.
    if (getentry(key, text) != 0)
        return -1;
    value = ParseLong(text);
    return 0;
}

int inifile::writeentry(const char* key, const char* value)
{
    if (!m_accessed || !m_writable || !key || m_section.empty())
        return -1;
    std::string k = Trim(key);
    if (k.empty())
        return -1;
    int header = findsection(m_section);
    if (header < 0) {
        // Deleting from a missing section succeeds and must not create the section.
        if (!value)
            return 0;
        // A new section at the end, after an empty line when the file is not empty.
        if (!m_lines.empty() && !Trim(m_lines.back().raw).empty()) {
            Line blank;
            blank.kind = 3;
            m_lines.push_back(blank);
        }
        Line h;
        h.kind = 1;
        h.name = m_section;
        h.raw = "[" + m_section + "]";
        m_lines.push_back(h);
        // With the new header's index the code below works as for an existing, empty section.
        header = int(m_lines.size()) - 1;
    }
    int line = findentry(header, k);
    if (!value) {
        if (line >= 0) {
            // One line goes. If the key occurs again further down in the section, that entry is
            // the one found from now on.
            m_lines.erase(m_lines.begin() + line);
            m_changed = 1;
        }
        return 0;
    }
    std::string v = value;
    if (line >= 0) {
        Line& l = m_lines[size_t(line)];
        // raw takes the value as given, blanks included, while value is trimmed, matching what
        // SetText would parse from this line.
        l.raw = l.name + "=" + v;
        l.value = Trim(v);
    } else {
        // After the section's last non-empty line.
        int end = sectionend(header);
        int insert = end;
        // Steps back over blank lines so that they still separate the sections. With the header at
        // 1, entries at 2 and 3, a blank at 4 and the next header at 5, insert goes from 5 to 4. A
        // trailing comment is not blank, so the key lands below it.
        while (insert > header + 1 && Trim(m_lines[size_t(insert - 1)].raw).empty())
            --insert;
        Line l;
        l.kind = 2;
        l.name = k;
        l.value = Trim(v);
        l.raw = k + "=" + v;
        m_lines.insert(m_lines.begin() + insert, l);
    }
    m_changed = 1;
    return 0;
}

int inifile::writeentry(const char* key, long value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%ld", value);
    return writeentry(key, text);
}

int inifile::deletesection(const char* section)
{
    if (!m_accessed || !m_writable || !section)
        return -1;
    int header = findsection(Trim(section));
    if (header < 0)
        return 0;
    int end = sectionend(header);
    // Comments and blank lines up to the next header go with the section. A later section of the
    // same name stays and becomes the one found.
    m_lines.erase(m_lines.begin() + header, m_lines.begin() + end);
    m_changed = 1;
    return 0;
}

// A name that occurs twice is listed twice, though lookups reach just the first.
std::vector<std::string> inifile::sectionnames() const
{
    std::vector<std::string> names;
    for (const Line& line : m_lines)
        if (line.kind == 1)
            names.push_back(line.name);
    return names;
}

std::vector<std::string> inifile::entrynames() const
{
    std::vector<std::string> names;
    int header = findsection(m_section);
    if (header < 0)
        return names;
    int end = sectionend(header);
    for (int i = header + 1; i < end; ++i)
        if (m_lines[size_t(i)].kind == 2)
            names.push_back(m_lines[size_t(i)].name);
    return names;
}

void quinifile::setstrategy(int a, int b, int c, int d, int e)
{
    m_strategy[0] = a;
    m_strategy[1] = b;
    m_strategy[2] = c;
    m_strategy[3] = d;
    m_strategy[4] = e;
}
