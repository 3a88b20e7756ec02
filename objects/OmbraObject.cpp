/*
 * Keeps the data that appointments, events and tasks share, and copies and compares it. A derived
 * class such as OmbraTermin calls CopyFrom for this part, and joins the bits of CompareCommon and
 * CompareRecurrence with those of its own fields. The references sit in one vector in the order
 * they were added: lookup and replacement take the first match from the front, the delete methods
 * sweep out all matches. The note's pointer and length change together, so that length 0 means a
 * null pointer, which the comparison relies on. A new field has to be taken up in CopyFrom, and in
 * CompareCommon if a difference in it counts.
 */
#include "OmbraObject.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <tuple>

#include "OmbraAufgabe.h"
#include "OmbraEreignis.h"
#include "OmbraTermin.h"
#include "OmbraWiederkehrend.h"

// ---- ExternalRef

int OmbraObject::ExternalRef::SetText(const char* text)
{
    if (text == nullptr)
        return -1;
    // Looking at 256 bytes at most is enough to tell 255 characters, which fit, from a longer
    // text, which is refused before Text is touched.
    const size_t n = strnlen(text, MaxTextLength + 1);
    if (n > MaxTextLength)
        return -1;
    std::memcpy(Text, text, n);
    // Clears the rest of the array, terminator included: 3 characters leave 253 zero bytes, 255
    // leave just the one that ends the text.
    std::memset(Text + n, 0, sizeof(Text) - n);
    return 0;
}

int OmbraObject::ExternalRef::SetText(const String& text)
{
    if (text.Length() > MaxTextLength)
        return -1;
    return SetText(text.GetS());
}

int OmbraObject::ExternalRef::TextLength() const
{
    return static_cast<int>(strnlen(Text, sizeof(Text)));
}

int OmbraObject::ExternalRef::IsValid() const
{
    // Without a zero byte in the array strnlen gives 256, one more than allowed.
    return strnlen(Text, sizeof(Text)) <= MaxTextLength;
}

bool OmbraObject::ExternalRef::operator==(const ExternalRef& o) const
{
    // The text comparison stops at the terminator, so bytes behind it play no part.
    return Kind == o.Kind && Datum == o.Datum && Zeit == o.Zeit && SeqNo == o.SeqNo &&
           std::strncmp(Text, o.Text, sizeof(Text)) == 0;
}

namespace {

// Orders by the same five fields that operator== compares. References that tie here are therefore
// equal, and lists of the same content sort into the same sequence; a field added to one function
// must be added to the other.
bool RefLess(const OmbraObject::ExternalRef& a, const OmbraObject::ExternalRef& b)
{
    if (a.Kind != b.Kind)
        return a.Kind < b.Kind;
    const int t = std::strncmp(a.Text, b.Text, sizeof(a.Text));
    if (t != 0)
        return t < 0;
    return std::make_tuple(a.Datum.GetValue(), a.Zeit.GetValue(), a.SeqNo) <
           std::make_tuple(b.Datum.GetValue(), b.Zeit.GetValue(), b.SeqNo);
}

// Duplicates count: A, A, B and A, B, B have the same size but differ in the second place once
// sorted.
bool SameRefs(const std::vector<OmbraObject::ExternalRef>& a, const std::vector<OmbraObject::ExternalRef>& b)
{
    if (a.size() != b.size())
        return false;
    if (a == b)
        return true;
    // Sorting is done on copies because the stored order must stay: it decides which reference a
    // lookup finds first.
    std::vector<OmbraObject::ExternalRef> x = a;
    std::vector<OmbraObject::ExternalRef> y = b;
    std::sort(x.begin(), x.end(), RefLess);
    std::sort(y.begin(), y.end(), RefLess);
    return x == y;
}

bool TextMatches(const char* refText, const char* text)
{
    return text == nullptr || text[0] == 0 ||
           std::strncmp(refText, text, OmbraObject::ExternalRef::MaxTextLength + 1) == 0;
}

// An empty prefix fits every text. A text shorter than the prefix fails at its terminator, so "ab"
// does not begin with "abc".
bool HasPrefix(const char* refText, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return n <= OmbraObject::ExternalRef::MaxTextLength && std::strncmp(refText, prefix, n) == 0;
}

}   // namespace

// ---- construction and copies

OmbraObject::~OmbraObject() = default;

OmbraObject::OmbraObject(const OmbraObject& other)
{
    // The members start from their defaults and CopyFrom fills them; the note needs this way
    // because a unique_ptr cannot be copied, only its text.
    CopyFrom(other);
}

void OmbraObject::CopyFrom(const OmbraObject& o)
{
    if (this == &o)
        return;
    SetNotiz(o.m_notiz.get());
    m_erinnerung = o.m_erinnerung;
    m_lastModDate = o.m_lastModDate;
    m_lastModTime = o.m_lastModTime;
    m_carried1 = o.m_carried1;
    m_carried2 = o.m_carried2;
    m_private = o.m_private;
    // Assigned directly, not through SetId, which would clear the reminder id just copied whenever
    // the two object ids differ.
    m_id = o.m_id;
    m_linkedKalId = o.m_linkedKalId;
    m_mnr = o.m_mnr;
    m_fendral = o.m_fendral;
    m_seqNoChange = o.m_seqNoChange;
    m_statusImport = o.m_statusImport;
    m_summaryMarks = o.m_summaryMarks;
    m_idList = o.m_idList;
    m_extRefs = o.m_extRefs;
}

// ---- common data

int OmbraObject::SetNotiz(const char* text)
{
    const size_t n = text ? std::strlen(text) : 0;
    if (n == 0) {
        m_notiz.reset();
        m_notizLen = 0;
        return 0;
    }
    // Copy before freeing: the text may be this object's own note.
    std::unique_ptr<char[]> copy(new (std::nothrow) char[n + 1]);
    if (!copy)
        return -1;
    // The n + 1 bytes take the terminator along; m_notizLen does not count it.
    std::memcpy(copy.get(), text, n + 1);
    m_notiz = std::move(copy);
    m_notizLen = n;
    return 0;
}

void OmbraObject::SetId(int32_t id, int32_t linkedKalId)
{
    // Has to come before m_id takes the new value, or the change would go unnoticed. Setting id 7
    // again on object 7 keeps the reminder's id, changing it to 8 clears it.
    if (id != m_id)
        m_erinnerung.SetId(0);
    m_id = id;
    m_linkedKalId = linkedKalId;
    m_erinnerung.SetObjectId(id);
}

void OmbraObject::SetSummaryMarksFromList()
{
    // Builds the marks afresh from the present list, so call it before the list is cut down. A
    // list with states 1 and 3 gives 0x1 | 0x4 = 0x5.
    m_summaryMarks = (m_idList.HasAnyAsk(1) ? KalSummaryOpen : 0) | (m_idList.HasAnyAsk(2) ? KalSummaryAccepted : 0) |
                     (m_idList.HasAnyAsk(3) ? KalSummaryDenied : 0);
}

void OmbraObject::ClearStatus()
{
    m_idList.ClearAsks();
    m_statusImport = 0;
}

// ---- external references

int OmbraObject::AddExternalRef(const ExternalRef& ref)
{
    if (!ref.IsValid())
        return -1;
    m_extRefs.push_back(ref);
    return 0;
}

int OmbraObject::GetExternalRef(int index, ExternalRef& ref) const
{
    // An index holds only until the next deletion, which moves later references down.
    if (index < 0 || static_cast<size_t>(index) >= m_extRefs.size())
        return 0;
    ref = m_extRefs[static_cast<size_t>(index)];
    return 1;
}

int OmbraObject::GetExternalRef(const char* text, int32_t kind, ExternalRef& ref) const
{
    for (const ExternalRef& r : m_extRefs) {
        if (r.Kind == kind && TextMatches(r.Text, text)) {
            ref = r;
            return 1;
        }
    }
    return 0;
}

int OmbraObject::ChangeExternalRef(const ExternalRef& ref)
{
    if (!ref.IsValid())
        return -1;
    for (ExternalRef& r : m_extRefs) {
        if (r.Kind == ref.Kind && std::strncmp(r.Text, ref.Text, sizeof(r.Text)) == 0) {
            // Date, time and sequence number are taken over along with the key. Later duplicates,
            // which AddExternalRef allows, stay as they are.
            r = ref;
            return 0;
        }
    }
    m_extRefs.push_back(ref);
    return 0;
}

int OmbraObject::DeleteExternalRef(const char* text, int32_t kind)
{
    // Null stands for the empty text here and removes only references without text; in
    // GetExternalRef it matches any text of the kind.
    const char* wanted = text ? text : "";
    const auto end = std::remove_if(m_extRefs.begin(), m_extRefs.end(), [&](const ExternalRef& r) {
        return r.Kind == kind && std::strncmp(r.Text, wanted, sizeof(r.Text)) == 0;
    });
    // Counted before erase, which makes the iterator end invalid.
    const int removed = static_cast<int>(m_extRefs.end() - end);
    m_extRefs.erase(end, m_extRefs.end());
    return removed;
}

int OmbraObject::DeleteExternalRefsPrefix(const char* prefix, int32_t kind)
{
    // A null or empty prefix removes every reference of the kind.
    const char* wanted = prefix ? prefix : "";
    const auto end = std::remove_if(m_extRefs.begin(), m_extRefs.end(),
                                    [&](const ExternalRef& r) { return r.Kind == kind && HasPrefix(r.Text, wanted); });
    const int removed = static_cast<int>(m_extRefs.end() - end);
    m_extRefs.erase(end, m_extRefs.end());
    return removed;
}

// ---- comparison

int32_t OmbraObject::CompareCommon(const OmbraObject& o) const
{
    int32_t bits = 0;
    if (m_mnr != o.m_mnr || m_fendral != o.m_fendral)
        bits |= KalChangeMember;
    // The length test comes first: it keeps memcmp within both buffers, and the test for 0 keeps
    // it off the null pointers of two objects without a note.
    if (m_notizLen != o.m_notizLen || (m_notizLen != 0 && std::memcmp(m_notiz.get(), o.m_notiz.get(), m_notizLen) != 0))
        bits |= KalChangeNote;
    if (m_carried1 != o.m_carried1 || m_carried2 != o.m_carried2)
        bits |= KalChangeType;
    if (m_erinnerung.Differs(o.m_erinnerung))
        bits |= KalChangeReminder;
    if (!m_idList.SameEntries(o.m_idList))
        bits |= KalChangeCalendars;
    if (m_statusImport != o.m_statusImport)
        bits |= KalChangeState;
    if (!SameRefs(m_extRefs, o.m_extRefs))
        bits |= KalChangeExternalRefs;
    if (m_private != o.m_private)
        bits |= KalChangePrivate;
    return bits;
}

int32_t OmbraObject::CompareRecurrence(const OmbraObject& o) const
{
    const OmbraWiederkehrend* a = GetWiederkehrend();
    const OmbraWiederkehrend* b = o.GetWiederkehrend();
    if (a == nullptr && b == nullptr)
        return 0;
    // The null tests must stay ahead of Compare, which needs both parts.
    if (a == nullptr || b == nullptr || a->Compare(*b) != 0)
        return KalChangeRecurrence;
    return 0;
}

int OmbraObject::GetNumberOfLines() const
{
    if (auto* termin = dynamic_cast<const OmbraTermin*>(this))
        return termin->GetObjectText().GetNumberOfLines();
    if (auto* ereignis = dynamic_cast<const OmbraEreignis*>(this))
        return ereignis->GetObjectText().GetNumberOfLines();
    if (auto* aufgabe = dynamic_cast<const OmbraAufgabe*>(this))
        return aufgabe->GetObjectText().GetNumberOfLines();
    return 1;
}
