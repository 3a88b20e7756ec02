#pragma once
// DbAddressList: the addresses a server accepts, as a text of entries separated by blanks,
// commas or semicolons:
//   *               every address
//   192.168.1.20    that IPv4 address
//   192.168.1.0/24  an IPv4 network (prefix length 0 to 32)
//   ::1             any other address, compared as text without regard to case
// An empty list accepts nobody. Entries that cannot be read are left out and named by
// GetRejected, so the owner can log them.
#include <cstdint>
#include <string>
#include <vector>

class DbAddressList {
public:
    DbAddressList() = default;
    explicit DbAddressList(const std::string& text) { Parse(text); }

    void Parse(const std::string& text);
    bool Contains(const char* address) const;
    const std::string& GetText() const { return m_text; }
    const std::vector<std::string>& GetRejected() const { return m_rejected; }

    // A dotted IPv4 address into its 32-bit value (a.b.c.d with a in the high byte).
    static bool ParseIPv4(const std::string& text, uint32_t& value);

private:
    struct Entry {
        bool any = false;
        bool v4 = false;
        uint32_t network = 0, mask = 0;
        std::string text;
    };
    std::string m_text;
    std::vector<Entry> m_entries;
    std::vector<std::string> m_rejected;
};
