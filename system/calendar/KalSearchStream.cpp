// The byte stream of a search (KalSearch.h, "Stream"): what the client interface carries
// between the client and the worker.
#include <cstring>
#include <new>
#include <utility>

#include "KalObjectStream.h"
#include "KalSearch.h"

namespace {

// Four of the 31 words are the length words of the two texts and the count words of the two lists,
// so only characters and list entries are added on top. A new field in the stream needs this
// number raised by 4 along with the write and the read.
constexpr int64_t FixedBytes = 124;   // the 31 int32 words of the layout
constexpr int32_t EntryBytes = 12;    // calendar id, confirmation state, login of the mark
constexpr int32_t MaxTextLength = 32767;

bool ListFits(const OmbraBenIdList& list)
{
    return list.GetCount() <= KalSearchStreamMaxCalendars;
}

// GetStreamSize adds the same Length(), and the length word in front is already part of
// FixedBytes.
void WriteText(KalStreamWriter& w, const String& text)
{
    w.Text(text.GetS(), text.Length());
}

void WriteList(KalStreamWriter& w, const OmbraBenIdList& list)
{
    w.Int32(list.GetCount());
    for (int i = 0; i < list.GetCount(); ++i) {
        const OmbraBenIdList::Entry& e = list.GetEntry(i);
        w.Int32(e.id);
        w.Int32(e.ask);
        w.Int32(e.askLogin);
    }
}

// Reads the fields into a fresh record; sets error at the first fault.
class SearchReader {
public:
    explicit SearchReader(KalStreamReader& r) : m_r(r) {}

    // The first fault sticks: Word, Text and List do nothing more once it is set, so a later
    // consequence cannot replace the real reason.
    KalSearchStreamError error = KalSearchStreamError::None;

    bool Ok() const { return error == KalSearchStreamError::None; }

    // After a fault this gives 0 without touching the reader. ReadFromStream can therefore read a
    // long run of fields without checks between them and look at the error once at the end.
    int32_t Word()
    {
        if (!Ok())
            return 0;
        const int32_t v = m_r.Int32();
        if (m_r.Failed())
            error = KalSearchStreamError::Truncated;
        return v;
    }

    void Text(String& text)
    {
        const int32_t length = Word();
        if (!Ok())
            return;
        if (length < 0 || length > MaxTextLength) {
            error = KalSearchStreamError::BadTextLength;
            return;
        }
        // The length comes from the stream, so the bytes must be known to be there before memchr
        // and Set look at them through the raw pointer.
        if (!m_r.Has(length)) {
            error = KalSearchStreamError::Truncated;
            return;
        }
        const char* chars = reinterpret_cast<const char*>(m_r.Position());
        if (length != 0 && std::memchr(chars, 0, static_cast<size_t>(length)) != nullptr) {
            error = KalSearchStreamError::TextHasZero;
            return;
        }
        String value;
        // The cast to short loses nothing, because the length was limited to 32767 above.
        // Comparing Length() afterwards catches a copy that came out shorter than asked for.
        if (length != 0 && (value.Set(chars, static_cast<short>(length)) != 0 || value.Length() != length)) {
            error = KalSearchStreamError::OutOfMemory;
            return;
        }
        // Position() only looks at the characters; the reader has to be moved behind them here, or
        // the next Word would read text as a number.
        m_r.Skip(length);
        text = std::move(value);
    }

    void List(OmbraBenIdList& list)
    {
        const int32_t count = Word();
        if (!Ok())
            return;
        if (count < 0 || count > KalSearchStreamMaxCalendars) {
            error = KalSearchStreamError::BadListCount;
            return;
        }
        // The whole list must be in the buffer before anything is allocated for it.
        if (!m_r.Has(int64_t(count) * EntryBytes)) {
            error = KalSearchStreamError::Truncated;
            return;
        }
        list.ClearList();
        OmbraBenIdList::Entries& entries = list.EntriesForReading();
        // No check for a failed read is needed in the loop, as all count * 12 bytes were found
        // present above; 3 entries need 36.
        for (int32_t i = 0; i < count; ++i) {
            OmbraBenIdList::Entry e;
            e.id = m_r.Int32();
            e.ask = m_r.Int32();
            e.askLogin = m_r.Int32();
            entries.push_back(e);
        }
        // The entries went straight into the list's storage, so the ids are judged here, once all
        // of them are in.
        if (!list.IsWellFormed())
            error = KalSearchStreamError::BadListEntry;
    }

private:
    // A reference, so that every read moves the one reader that KalReadObjectStream handed to the
    // callback.
    KalStreamReader& m_r;
};

}   // namespace

const char* KalSearchStreamErrorText(KalSearchStreamError error)
{
    switch (error) {
    case KalSearchStreamError::None: return "";
    case KalSearchStreamError::BadArguments: return "search stream: unknown version, no buffer or negative length";
    case KalSearchStreamError::Truncated: return "search stream: the stream ends before the search does";
    case KalSearchStreamError::BadFormat: return "search stream: unknown format word";
    case KalSearchStreamError::BadTextLength: return "search stream: text length outside 0 to 32767";
    case KalSearchStreamError::TextHasZero: return "search stream: a text holds a 0 byte";
    case KalSearchStreamError::BadListCount: return "search stream: calendar count outside 0 to 32767";
    case KalSearchStreamError::BadListEntry: return "search stream: a calendar id of 0 or less, or one id twice";
    case KalSearchStreamError::OutOfMemory: return "search stream: out of memory";
    }
    // Reached only by a value that is none of the enumerators, for example a cast number.
    return "search stream: unknown error";
}

int32_t KalSearch::GetStreamSize(int /*version*/) const
{
    if (!ListFits(Kals) || !ListFits(ServerKalIds))
        return -1;
    // FixedBytes is 64 bits wide, which makes the whole sum 64-bit. A Text of 3 characters, an
    // empty NotizText and two calendars in Kals give 124 + 3 + 24 = 151.
    const int64_t size = FixedBytes + Text.Length() + NotizText.Length() +
                         int64_t(EntryBytes) * (Kals.GetCount() + ServerKalIds.GetCount());
    return KalStreamSizeResult(size);
}

unsigned char* KalSearch::FillStream(unsigned char* buffer, int version) const
{
    const int32_t size = GetStreamSize(version);
    if (size < 0)
        return nullptr;
    // The order of these writes is the format: ReadFromStream reads the same fields in the same
    // order, and their total must equal the size computed above.
    return KalFillObjectStream(buffer, size, [&](KalStreamWriter& w) {
        w.Int32(KalSearchStreamFormat);
        w.Int32(What);
        w.Int32(static_cast<int32_t>(From.GetValue()));
        w.Int32(FromTime.GetValue());
        w.Int32(FromPos);
        WriteText(w, Text);
        w.Int32(Typ);
        w.Int32(Erledigt);
        w.Int32(Privat);
        w.Int32(Notiz);
        WriteText(w, NotizText);
        WriteList(w, Kals);
        WriteList(w, ServerKalIds);
        w.Int32(AskOpen);
        w.Int32(AskAccepted);
        w.Int32(AskDenied);
        w.Int32(AskLogin);
        w.Int32(FreeFlags);
        w.Int32(FreeBetweenStart.GetValue());
        w.Int32(FreeBetweenEnd.GetValue());
        w.Int32(FreeDuration);
        w.Int32(DaysPerStep);
        w.Int32(DaysSearched);
        w.Int32(OverlapDays);
        w.Int32(Invalid);
        w.Int32(Zone);
        w.Int32(Bundesland);
        w.Int32(HolidayExtra);
        w.Int32(Ende);
        w.Int32(Progress);
        w.Int32(ProgressMax);
    });
}

int KalSearch::ReadFromStream(const unsigned char*& cursor, int32_t& remaining, int version,
                              KalSearchStreamError* error)
{
    KalSearchStreamError why = KalSearchStreamError::None;
    // Checked first because the reader is set up from the cursor and the length; with bad
    // arguments the callback never runs and the record stays untouched.
    if (!KalIsReadableStreamVersion(version) || cursor == nullptr || remaining < 0)
        why = KalSearchStreamError::BadArguments;
    int ok = 0;
    if (why == KalSearchStreamError::None) {
        ok = KalReadObjectStream(cursor, remaining, version, [&](KalStreamReader& r) {
            // Read into a fresh record, so that a refused stream changes nothing.
            KalSearchData d;
            SearchReader s(r);
            why = KalSearchStreamError::OutOfMemory;   // stays so only when an allocation throws
            const int32_t format = s.Word();
            // Setting the reader's error is enough to stop here: every read below then yields 0 or
            // does nothing, and the callback ends with false.
            if (s.Ok() && format != KalSearchStreamFormat)
                s.error = KalSearchStreamError::BadFormat;
            d.What = s.Word();
            // Reverses the cast in FillStream, so a day number keeps all its 32 bits on the way
            // through the signed word.
            d.From.SetValue(static_cast<uint32_t>(s.Word()));
            d.FromTime.SetValue(s.Word());
            d.FromPos = s.Word();
            s.Text(d.Text);
            d.Typ = s.Word();
            d.Erledigt = s.Word();
            d.Privat = s.Word();
            d.Notiz = s.Word();
            s.Text(d.NotizText);
            if (s.Ok())
                s.List(d.Kals);
            if (s.Ok())
                s.List(d.ServerKalIds);
            d.AskOpen = s.Word();
            d.AskAccepted = s.Word();
            d.AskDenied = s.Word();
            d.AskLogin = s.Word();
            d.FreeFlags = s.Word();
            d.FreeBetweenStart.SetValue(s.Word());
            d.FreeBetweenEnd.SetValue(s.Word());
            d.FreeDuration = s.Word();
            d.DaysPerStep = s.Word();
            d.DaysSearched = s.Word();
            d.OverlapDays = s.Word();
            d.Invalid = s.Word();
            d.Zone = s.Word();
            d.Bundesland = s.Word();
            d.HolidayExtra = s.Word();
            d.Ende = s.Word();
            d.Progress = s.Word();
            d.ProgressMax = s.Word();
            // Replaces the provisional OutOfMemory with the reader's own result, which is None
            // when all fields were read.
            why = s.error;
            if (!s.Ok())
                return false;
            // Only the data part is assigned. The second set of names in KalSearch are references
            // into this same storage and show the new values at once; Pending lies outside that
            // part and is cleared separately.
            static_cast<KalSearchData&>(*this) = std::move(d);
            Pending.clear();
            return true;
        });
    }
    // A failure for which the callback left no reason is reported as Truncated, so a result of 0
    // never comes with None.
    if (ok)
        why = KalSearchStreamError::None;
    else if (why == KalSearchStreamError::None)
        why = KalSearchStreamError::Truncated;
    if (error != nullptr)
        *error = why;
    return ok;
}
