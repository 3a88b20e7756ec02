#pragma once
// MailBodyScanner: the body grammar of the machine-readable mails (object mails and IP-address
// mails): white space is any run of blanks, tabs, CRs and LFs; a keyword is compared by exact
// prefix; its value runs to the next CR, LF or the end and is cut at MaxValue characters.
#include <string>

class MailBodyScanner {
public:
    static constexpr size_t MaxValue = 199;

    explicit MailBodyScanner(const std::string& text) : m_text(text) {}
    void SkipWhiteSpace();
    // Takes the keyword when the text goes on with it (after white space is skipped by the
    // caller); false leaves the position.
    bool Keyword(const char* keyword);
    bool LooksAt(const char* keyword) const;
    // The value after a keyword, up to the line end.
    std::string Value();

private:
    const std::string& m_text;
    size_t m_at = 0;
};
