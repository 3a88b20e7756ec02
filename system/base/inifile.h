#pragma once
// inifile, quinifile: the framework's ini files ("qu.ini"), read and written with the
// semantics of the Windows profile functions (GetPrivateProfileString,
// GetPrivateProfileInt, WritePrivateProfileString):
//
// - Lines are "[section]" headers and "key=value" entries. Blanks and tabs around a section
//   name, a key and a value are dropped; a value enclosed in a matching pair of double or
//   single quotes loses the quotes when read. Lines starting with ';' are comments. Lines
//   before the first section belong to no section.
// - Section names and keys compare without regard to case; the first section and the
//   first key of a name count.
// - A number (getentrylong) is the value's leading decimal digits with an optional sign,
//   as GetPrivateProfileInt reads it ("12abc" is 12, "abc" is 0).
// - Writing changes only the lines it must: an existing key's line becomes "key=value"
//   (keeping the key's spelling in the file), a new key follows the section's last entry,
//   a new section is appended at the end after an empty line. Deleting removes the key's
//   line, or the section's header with all its lines. Every other line, comments
//   included, stays byte for byte. Lines end in CR LF when written.
// - The file is read whole by accessfile and written whole by freefile (to a temporary
//   file that then replaces the old one, so a reader sees either the old or the new file).
//
// Results are 0 for success and negative for failure unless stated otherwise. The name is
// taken as a path as it stands (relative names are relative to the current directory).
#include <string>
#include <vector>

class String;

class inifile {
public:
    // mode 1 reads the file at once, 0 reads it for changing, -1 leaves it unread until
    // accessfile.
    explicit inifile(const char* name, int mode = -1);
    virtual ~inifile();
    inifile(const inifile&) = delete;
    inifile& operator=(const inifile&) = delete;

    // Reads the file: readonly 1 for reading only, 0 for reading and writing. A missing
    // file reads as empty (and is made by freefile when something was written). Returns
    // 0, or -1 when the file exists but cannot be read.
    int accessfile(int readonly);
    // Writes the changes back (only after accessfile(0) and a change) and forgets the
    // contents. Returns 0, or -1 when the file could not be written.
    int freefile();
    int isaccessed() const { return m_accessed; }

    int sectionexists(const char* section) const;
    // Makes the section current for the entry operations; 0 when it exists, -1 when it does
    // not (writing an entry then makes it).
    int gosection(const char* section);
    const std::string& currentsection() const { return m_section; }

    // Reads the current section's key into buffer (at most size - 1 characters, always
    // terminated). 0 when the key exists; -1 when it does not (the buffer gets the empty
    // text).
    int getentry(const char* key, char* buffer, int size) const;
    int getentry(const char* key, String& value) const;
    int getentry(const char* key, std::string& value) const;
    // 0 and the number when the key exists, -1 when it does not (value untouched).
    int getentrylong(const char* key, long& value) const;

    // Writes the key into the current section; a null value deletes the key.
    int writeentry(const char* key, const char* value);
    int writeentry(const char* key, long value);
    int deleteentry(const char* key) { return writeentry(key, nullptr); }
    int deletesection(const char* section);

    // The names of all sections, and of all keys of the current section, in file order.
    std::vector<std::string> sectionnames() const;
    std::vector<std::string> entrynames() const;

    const std::string& GetName() const { return m_name; }

    // The text of the whole file as freefile would write it.
    std::string GetText() const;
    // Parses text as the file's contents (used by accessfile; open for tests and fuzzing).
    void SetText(const std::string& text);

    // Value of a key as GetPrivateProfileString gives it, without quotes.
    static std::string Unquote(const std::string& value);
    // A number as GetPrivateProfileInt reads it.
    static long ParseLong(const std::string& value);

private:
    struct Line {
        std::string raw;     // the line as read, without its line end
        int kind = 0;        // 0 other, 1 section header, 2 entry, 3 comment or empty
        std::string name;    // section name or key, trimmed
        std::string value;   // entry value, trimmed, quotes kept
    };
    int findsection(const std::string& section) const;   // index of the header line, -1
    int sectionend(int header) const;                    // index after the section's last line
    int findentry(int header, const std::string& key) const;

    std::string m_name;
    std::vector<Line> m_lines;
    std::string m_section;
    int m_accessed = 0;
    int m_writable = 0;
    int m_changed = 0;
};

class quinifile : public inifile {
public:
    explicit quinifile(const char* name, int mode = -1) : inifile(name, mode) {}
    // Search strategies of the old ini reader; every program passes five zeros, which is the
    // profile functions' behaviour described above. Other values are kept and ignored.
    void setstrategy(int a, int b, int c, int d, int e);

private:
    int m_strategy[5] = {0, 0, 0, 0, 0};
};
