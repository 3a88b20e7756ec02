// Block 1 of the object stream: the head that every object class writes inside its own block.
// Layout and the places of the desktop's data: KalObjectStream.h.
#include <cstring>
#include <new>

#include "KalStreamReader.h"
#include "KalStreamWriter.h"
#include "OmbraObject.h"

namespace {
constexpr uint8_t ItemMarker = 0x01;
constexpr int64_t ItemFixedSize = 1 + 4 + 16;   // marker, length, four int32
}   // namespace

int64_t OmbraObject::HeadStreamSize(int version) const
{
    int64_t size = (version >= 2 ? 115 : 111) + int64_t(m_notizLen) + 12 * int64_t(m_idList.GetCount());
    for (const ExternalRef& ref : m_extRefs)
        size += ItemFixedSize + ref.TextLength();
    return size + m_erinnerung.StreamSize() - 47;
}

void OmbraObject::FillHead(KalStreamWriter& w, int version) const
{
    w.BlockBegin(KalBlockHead);
    w.Byte(0x00);
    if (version >= 2)
        w.Int32(m_private);
    w.Int32(m_id);            // head word 1
    w.Int32(m_linkedKalId);   // head word 2

    w.BlockBegin(KalBlockCommon);
    w.Int32(m_mnr);           // common word 1
    w.Int32(m_fendral);       // common word 2
    w.Int32(m_seqNoChange);   // common word 3
    const int n = m_idList.GetCount();
    w.Int32(n);
    for (int i = 0; i < n; ++i)
        w.Int32(m_idList.GetEntry(i).id);
    for (int i = 0; i < n; ++i)
        w.Int32(m_idList.GetEntry(i).ask);
    for (int i = 0; i < n; ++i)
        w.Int32(m_idList.GetEntry(i).askLogin);
    w.BlockEnd();

    w.Int32(static_cast<int32_t>(m_lastModDate.GetValue()));
    w.Int32(m_lastModTime.GetValue());
    w.Int32(m_carried1);
    w.Int32(m_carried2);
    w.Int32(m_statusImport);   // item word
    for (const ExternalRef& ref : m_extRefs) {
        w.Byte(ItemMarker);
        w.Text(ref.Text, ref.TextLength());
        w.Int32(ref.Kind);
        w.Int32(static_cast<int32_t>(ref.Datum.GetValue()));
        w.Int32(ref.Zeit.GetValue());
        w.Int32(ref.SeqNo);
    }
    w.BlockEnd();              // end of the items
    w.Int32(m_summaryMarks);   // closing word 1
    w.Int32(0);                // closing word 2, reserved
    w.Text(m_notiz.get(), static_cast<int32_t>(m_notizLen));
    m_erinnerung.FillStream(w);
    w.BlockEnd();
}

// Fails when
//   - fewer than 11 bytes remain at its start (15 for version 2 or more), or its first two
//     bytes are not 10 01;
//   - after the head words 30 bytes or fewer remain, or the next two bytes are not 10 02;
//   - after the list length n, n is negative or fewer than 12n + 1 bytes remain, or the byte
//     behind the lists is not 0; behind that byte fewer than 20 bytes remain;
//   - the calendar list has an id of 0 or less or one id twice;
//   - an item (starting 01 when at least 5 bytes remain) has a length below 0 or above 255,
//     fewer than length + 16 bytes behind its length, or a 0 byte in its text; at the end of
//     the items no byte remains or it is not 0;
//   - behind the end of the items fewer than 12 bytes remain; the note length is negative or
//     larger than the remaining bytes, or the note cannot be allocated;
//   - block 3 fails (OmbraErinnerung::ReadFromStream); then no byte remains or it is not 0.
bool OmbraObject::ReadHead(KalStreamReader& r, int version)
{
    const bool hasPrivate = version >= 2;
    if (!r.Need(hasPrivate ? 15 : 11) || !r.BlockBegin(KalBlockHead))
        return false;
    r.Skip(1);
    m_private = hasPrivate ? r.Int32() : 0;
    m_id = r.Int32();
    m_linkedKalId = r.Int32();

    if (!r.Need(31) || !r.BlockBegin(KalBlockCommon))
        return false;
    m_mnr = r.Int32();
    m_fendral = r.Int32();
    m_seqNoChange = r.Int32();
    const int32_t n = r.Int32();
    if (r.Failed() || n < 0 || !r.Has(12 * int64_t(n) + 1)) {
        r.Fail();
        return false;
    }
    OmbraBenIdList::Entries& entries = m_idList.EntriesForReading();
    entries.resize(static_cast<size_t>(n));
    for (OmbraBenIdList::Entry& e : entries)
        e.id = r.Int32();
    for (OmbraBenIdList::Entry& e : entries)
        e.ask = r.Int32();
    for (OmbraBenIdList::Entry& e : entries)
        e.askLogin = r.Int32();
    if (!r.BlockEnd() || !m_idList.IsWellFormed()) {
        r.Fail();
        return false;
    }

    if (!r.Need(20))
        return false;
    m_lastModDate.SetValue(static_cast<uint32_t>(r.Int32()));
    m_lastModTime.SetValue(r.Int32());
    m_carried1 = r.Int32();
    m_carried2 = r.Int32();
    m_statusImport = r.Int32();

    m_extRefs.clear();
    while (r.Has(5) && r.Peek() == ItemMarker) {
        r.Skip(1);
        const int32_t length = r.Int32();
        if (length < 0 || length > ExternalRef::MaxTextLength || !r.Has(int64_t(length) + 16)) {
            r.Fail();
            return false;
        }
        const unsigned char* text = r.Position();
        if (length > 0 && std::memchr(text, 0, static_cast<size_t>(length)) != nullptr) {
            r.Fail();
            return false;
        }
        ExternalRef& ref = m_extRefs.emplace_back();
        std::memcpy(ref.Text, text, static_cast<size_t>(length));
        r.Skip(length);
        ref.Kind = r.Int32();
        ref.Datum.SetValue(static_cast<uint32_t>(r.Int32()));
        ref.Zeit.SetValue(r.Int32());
        ref.SeqNo = r.Int32();
    }
    if (!r.BlockEnd())
        return false;

    if (!r.Need(12))
        return false;
    m_summaryMarks = r.Int32() & KalSummaryAll;   // closing word 1
    r.Skip(4);                                    // closing word 2, reserved
    const int32_t noteLength = r.Int32();
    if (noteLength < 0 || !r.Has(noteLength)) {
        r.Fail();
        return false;
    }
    m_notiz.reset();
    m_notizLen = 0;
    if (noteLength > 0) {
        const char* text = reinterpret_cast<const char*>(r.Position());
        // The note is a zero-terminated text: a 0 byte among its characters ends it.
        const size_t kept = strnlen(text, static_cast<size_t>(noteLength));
        if (kept > 0) {
            m_notiz.reset(new (std::nothrow) char[kept + 1]);
            if (!m_notiz) {
                r.Fail();
                return false;
            }
            std::memcpy(m_notiz.get(), text, kept);
            m_notiz[kept] = 0;
            m_notizLen = kept;
        }
        r.Skip(noteLength);
    }

    if (!m_erinnerung.ReadFromStream(r))
        return false;
    m_erinnerung.SetObjectId(m_id);
    return r.BlockEnd();
}
