// The sender of a received mail and the lists of accepted senders (see MailSender.h).
#include "MailSender.h"

#include "MailText.h"


// Takes the bare address out of a From value and matches it against a list of accepted senders.
// Matching compares whole lowered texts, so the address should come from SenderAddress without its
// display name.
bool SenderAddress(const std::string& from, std::string& address)
{
    const size_t open = from.rfind('<');
    if (open != std::string::npos) {
        const size_t close = from.find('>', open + 1);
        address = from.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    } else {
        const size_t start = from.find_first_not_of(" \t");
        address = start == std::string::npos ? std::string() : from.substr(start);
        while (!address.empty() && (address.back() == ' ' || address.back() == '\t'))
            address.pop_back();
    }
    // Cut before the check below, so the check judges exactly the text the caller gets.
    if (address.size() > 499)
        address.resize(499);
    return address.find_first_of("\r\n<>") == std::string::npos;
}

bool SenderAllowed(const std::string& address, const std::string& list)
{
    bool anyEntry = false;
    const std::string lowered = LowerAscii(address);
    const size_t at = lowered.rfind('@');
    const std::string domain = at == std::string::npos ? std::string() : lowered.substr(at + 1);
    for (const std::string& entry : MailListEntries(list)) {
        anyEntry = true;
        const std::string e = LowerAscii(entry);
        if (e.find('@') != std::string::npos ? e == lowered : (at != std::string::npos && e == domain))
            return true;
    }
    return !anyEntry;
}
