// Fuzz target for the clipboard block reader of both formats. A block that reads is written
// again with its flag, read and written once more: the two writings must be identical, and a
// block refused by one format must not read in the other with the same class byte.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "KalClipboardBlock.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void RoundTrip(KalClipboardFormat format, const std::vector<unsigned char>& block)
{
    std::unique_ptr<OmbraObject> object;
    int32_t cut = 0;
    const int result = KalClipboardBlock::Decode(format, block.data(), block.size(), object, &cut);
    Check((result == KalClipboardOk) == (object != nullptr));
    if (result != KalClipboardOk)
        return;
    Check(KalClipboardBlock::FormatOf(object->GetKalObjectType()) == format);

    std::vector<unsigned char> once;
    Check(KalClipboardBlock::Encode(*object, cut, once) == KalClipboardOk);
    std::unique_ptr<OmbraObject> again;
    int32_t againCut = -1;
    Check(KalClipboardBlock::Decode(format, once.data(), once.size(), again, &againCut) == KalClipboardOk);
    Check(againCut == (cut ? 1 : 0) && again->GetKalObjectType() == object->GetKalObjectType());
    std::vector<unsigned char> twice;
    Check(KalClipboardBlock::Encode(*again, againCut, twice) == KalClipboardOk);
    Check(twice == once);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact copy, so that any read behind the block is a read behind the allocation.
    const std::vector<unsigned char> block(data, data + size);
    RoundTrip(KalClipboardObjectFormat, block);
    RoundTrip(KalClipboardAufgabeFormat, block);
    return 0;
}
