#include "OmbraErinnerung.h"

#include <cstring>

#include "KalStreamReader.h"
#include "KalStreamWriter.h"

namespace {
constexpr char AddressSeparator = '\n';
constexpr size_t MaxAddressLength = 32767;  // what a String can hold
} // namespace

int OmbraErinnerung::IsAcceptableAddress(const char* text, size_t length)
{
    if (length == 0 || length > MaxAddressLength)
        return 0;
    return std::memchr(text, AddressSeparator, length) == nullptr && std::memchr(text, 0, length) == nullptr;
}

int OmbraErinnerung::IsAcceptableAddressText(const char* text, size_t length)
{
    if (length == 0)
        return 1;
    if (std::memchr(text, 0, length) != nullptr)
        return 0;
    size_t start = 0;
    while (true) {
        const void* lf = std::memchr(text + start, AddressSeparator, length - start);
        const size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - text) : length;
        if (end == start || end - start > MaxAddressLength)
            return 0;
        if (!lf)
            return 1;
        start = end + 1;
        if (start == length)
            return 0;  // a line feed at the end
    }
}

int OmbraErinnerung::GetEMail(int index, String& address) const
{
    if (index < 0 || m_emails.empty())
        return 0;
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        const size_t lf = m_emails.find(AddressSeparator, start);
        if (lf == std::string::npos)
            return 0;
        start = lf + 1;
    }
    const size_t lf = m_emails.find(AddressSeparator, start);
    const size_t end = lf == std::string::npos ? m_emails.size() : lf;
    address.Set(m_emails.data() + start, static_cast<short>(end - start));
    return 1;
}

int OmbraErinnerung::AddEMail(const String& address)
{
    const short n = address.Length();
    if (n <= 0 || !IsAcceptableAddress(address.GetS(), static_cast<size_t>(n)))
        return -1;
    if (!m_emails.empty())
        m_emails.push_back(AddressSeparator);
    m_emails.append(address.GetS(), static_cast<size_t>(n));
    return 0;
}

int OmbraErinnerung::AddEMail(const char* address)
{
    if (address == nullptr)
        return -1;
    const size_t n = std::strlen(address);
    if (!IsAcceptableAddress(address, n))
        return -1;
    if (!m_emails.empty())
        m_emails.push_back(AddressSeparator);
    m_emails.append(address, n);
    return 0;
}

int OmbraErinnerung::GetEMailCount() const
{
    if (m_emails.empty())
        return 0;
    int count = 1;
    for (char c : m_emails)
        count += c == AddressSeparator;
    return count;
}

int OmbraErinnerung::Differs(const OmbraErinnerung& o) const
{
    return m_datum != o.m_datum || m_zeit != o.m_zeit || m_typ != o.m_typ || m_param != o.m_param ||
           m_mode != o.m_mode || m_valid != o.m_valid || m_zeitEntered != o.m_zeitEntered ||
           m_dontShowDialog != o.m_dontShowDialog || m_emails != o.m_emails;
}

void OmbraErinnerung::FillStream(KalStreamWriter& w) const
{
    w.BlockBegin(KalBlockErinnerung);
    w.Int32(static_cast<int32_t>(m_datum.GetValue()));
    w.Int32(m_zeit.GetValue());
    w.Int32(m_typ);
    w.Int32(m_param);
    w.Int32(m_mode);
    w.Int32(m_valid);
    w.Int32(m_id);              // reminder word 1
    w.Int32(m_dontShowDialog);  // reminder word 2
    w.Int32(m_zeitEntered.GetValue());
    w.Int32(0);                 // reminder word 3, reserved
    w.Text(m_emails.data(), static_cast<int32_t>(m_emails.size()));
    w.BlockEnd();
}

// Fails when fewer than 46 bytes remain at its start, its first two bytes are not 10 03, its
// text length is negative or fewer than length + 1 bytes remain behind it, the byte behind the
// text is not 0, or the text is not a list of acceptable addresses joined by line feeds.
bool OmbraErinnerung::ReadFromStream(KalStreamReader& r)
{
    if (!r.Need(46) || !r.BlockBegin(KalBlockErinnerung))
        return false;
    m_datum.SetValue(static_cast<uint32_t>(r.Int32()));
    m_zeit.SetValue(r.Int32());
    m_typ = r.Int32();
    m_param = r.Int32();
    m_mode = r.Int32();
    m_valid = r.Int32();
    m_id = r.Int32();
    m_dontShowDialog = r.Int32();
    m_zeitEntered.SetValue(r.Int32());
    r.Int32();  // reminder word 3
    const int32_t t = r.Int32();
    if (r.Failed() || t < 0 || !r.Has(int64_t(t) + 1)) {
        r.Fail();
        return false;
    }
    const char* text = reinterpret_cast<const char*>(r.Position());
    if (!IsAcceptableAddressText(text, static_cast<size_t>(t))) {
        r.Fail();
        return false;
    }
    m_emails.assign(text, static_cast<size_t>(t));
    r.Skip(t);
    return r.BlockEnd();
}
