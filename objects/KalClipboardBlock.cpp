/*
 * Packs one calendar object into a clipboard block and reads it back. Encode measures the stream,
 * sizes the block once and writes head and stream into it. Decode checks the head, lets the class
 * byte choose the object through KalObjectFactory, and has that object read itself.
 */
#include "KalClipboardBlock.h"

#include <climits>
#include <new>

#include "KalObjectFactory.h"
#include "KalObjectStream.h"

const char* KalClipboardBlock::FormatName(KalClipboardFormat format)
{
    return format == KalClipboardAufgabeFormat ? "QuOmbra-Aufgabe" : "QuOmbra-Object";
}

int KalClipboardBlock::FormatOf(int32_t kalObjectType)
{
    switch (kalObjectType) {
    case KalObjectTermin:
    case KalObjectTerminW:
    case KalObjectEreignis:
    case KalObjectEreignisW: return KalClipboardObjectFormat;
    case KalObjectAufgabe:
    case KalObjectAufgabeW: return KalClipboardAufgabeFormat;
    default: return -1;
    }
}

int KalClipboardBlock::Accepts(KalClipboardFormat format, int blockId)
{
    // Block ids and KalObjectType are separate numberings, so the id is translated first; 0 marks
    // an id without a class.
    const int32_t type = KalObjectTypeOfBlock(blockId);
    return type != 0 && FormatOf(type) == format;
}

int KalClipboardBlock::Encode(const OmbraObject& object, int cut, std::vector<unsigned char>& block)
{
    block.clear();
    const int32_t streamSize = object.GetStreamSize(0, StreamVersion);
    // The sign is tested before the cast, and the limit leaves room for the 8 head bytes within an
    // int32.
    if (streamSize < 0 || size_t(streamSize) > size_t(INT32_MAX) - HeadSize)
        return KalClipboardBadStream;
    try {
        block.resize(HeadSize + static_cast<size_t>(streamSize));
    } catch (const std::bad_alloc&) {
        block.clear();
        return KalClipboardBadStream;
    }
    KalStreamWriter head(block.data());
    head.Int32(cut ? 1 : 0);
    head.Int32(streamSize);
    unsigned char* end = object.FillStream(block.data() + HeadSize, 0, StreamVersion);
    // The writer must end exactly where GetStreamSize said; otherwise the length in the head would
    // not match the stream.
    if (end != block.data() + block.size()) {
        block.clear();
        return KalClipboardBadStream;
    }
    return KalClipboardOk;
}

int KalClipboardBlock::Decode(KalClipboardFormat format, const unsigned char* data, size_t size,
                              std::unique_ptr<OmbraObject>& object, int32_t* cut)
{
    object.reset();
    if (data == nullptr || size < HeadSize)
        return KalClipboardTooShort;
    KalStreamReader head(data, static_cast<int32_t>(HeadSize));
    const int32_t flag = head.Int32();
    const int32_t n = head.Int32();
    // At least 2 bytes are needed because the class byte is the second of the stream. The
    // subtraction cannot wrap, as size is at least 8 here: with size 9 and n 2, 2 > 1 is refused.
    if (n < 2 || size_t(n) > size - HeadSize)
        return KalClipboardTooShort;
    if (!Accepts(format, data[HeadSize + 1]))
        return KalClipboardBadType;

    std::unique_ptr<OmbraObject> read = KalObjectFactory::CreateByBlock(data[HeadSize + 1]);
    if (!read)
        return KalClipboardBadType;
    const unsigned char* cursor = data + HeadSize;
    int32_t remaining = n;
    if (!read->ReadFromStream(cursor, remaining, -1, StreamVersion))
        return KalClipboardBadStream;
    // Handed over only after the whole read succeeded, so a half-read object never reaches the
    // caller.
    object = std::move(read);
    if (cut != nullptr)
        *cut = flag;
    return KalClipboardOk;
}
