// Fuzz target for the Palm conduit's record readers: every record read from a handheld is
// outside input. The first byte chooses the database (bit 0: ToDoDB, else DatebookDB) and the
// private attribute (bit 1); the rest is the record.
//
// A record that is taken must pack again, and what it packs to must read back and pack to the
// same bytes with the same fingerprint: a record the conduit wrote is read as it meant it. (The
// first packing may change a record read from the handheld: a CR of its texts is dropped on
// the way out.)
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "PalmDatebookRecord.h"
#include "PalmToDoRecord.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

template <class Record, class UnpackFn>
void RoundTrip(const uint8_t* data, size_t size, UnpackFn unpack)
{
    Record first;
    if (unpack(first, data, size) != 0)
        return;
    PalmRawRecord d1;
    int rc = first.Pack(d1);
    // A record read from the handheld always fits its own layout again.
    Check(rc == PalmPackOk);
    std::vector<uint8_t> packed(d1.data, d1.data + d1.recordSize);
    Record second;
    Check(unpack(second, packed.data(), packed.size()) == 0);
    PalmRawRecord d2;
    Check(second.Pack(d2) == PalmPackOk);
    std::vector<uint8_t> again(d2.data, d2.data + d2.recordSize);
    Check(again == packed);
    Record third;
    Check(unpack(third, again.data(), again.size()) == 0);
    Check(third.Fingerprint() == second.Fingerprint());
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool todo = data[0] & 1;
    const bool secret = data[0] & 2;
    if (todo)
        RoundTrip<PalmToDoRecord>(data + 1, size - 1,
                                  [](PalmToDoRecord& r, const uint8_t* p, size_t n) { return r.Unpack(p, n); });
    else
        RoundTrip<PalmDatebookRecord>(data + 1, size - 1, [secret](PalmDatebookRecord& r, const uint8_t* p, size_t n) {
            return r.Unpack(p, n, secret);
        });
    return 0;
}
