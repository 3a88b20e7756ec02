// Fuzz target for the readers of the client interface's wire, both ends. The first byte picks
// the reader, the rest is its input:
//   0  a single save's body: the three flags, then the previous and new copies of a family
//   1  a batch body, plain: MultiOperationRecords until one fails
//   2  a batch or id-list body, compressed: inflated under a small limit, then read as 1 and
//      as ids
//   3  the client's answer head and body, then the body as a calendar list, as batch entries,
//      as batch results and as the appointments of a day (full and short forms)
// Every copy that is read must write again to a stream that reads back to the same bytes; the
// appointments of a day, written again each in the form it was read in, must read again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ApiAnswerReader.h"
#include "ApiCompression.h"
#include "ApiProtocol.h"

namespace {

void Rewrite(const OmbraObject& object)
{
    ApiBytes once, twice;
    if (!ApiAppendObject(once, object, 3))
        std::abort();
    const unsigned char* p = once.data();
    int32_t left = int32_t(once.size());
    auto again = ApiReadObject(p, left, 3);
    if (!again || left != 0 || !ApiAppendObject(twice, *again, 3) || twice != once)
        std::abort();
}

void ReadSaveBody(const unsigned char* data, int32_t size)
{
    ApiSaveFlags flags;
    if (ApiReadSaveFlags(data, size, flags) != ApiFlagsRead::Ok)
        return;
    const unsigned char* p = data + 3;
    int32_t left = size - 3;
    int32_t family = size > 4 ? (data[4] % 3) * 2 + 1 : 1;   // 1, 3 or 5
    for (bool present : {flags.hasPrevious, flags.hasNew}) {
        if (!present)
            continue;
        auto object = ApiReadObject(p, left, 3, family);
        if (!object)
            return;
        Rewrite(*object);
    }
}

void ReadBatch(const unsigned char* data, int32_t size)
{
    const unsigned char* p = data;
    int32_t left = size;
    MultiOperationRecord record;
    while (left >= ApiMultiOperationHeadSize && ApiReadMultiOperation(p, left, 3, record)) {
        if (left < 0)
            std::abort();
        if (record.previous)
            Rewrite(*record.previous);
        if (record.next)
            Rewrite(*record.next);
    }
}

void ReadDay(const ApiBytes& body)
{
    std::vector<ApiDayAppointment> day;
    if (!ApiReadDayAppointments(body.empty() ? nullptr : body.data(), body.size(), 3, day)) {
        if (!day.empty())
            std::abort();
        return;
    }
    ApiBytes again;
    for (const ApiDayAppointment& a : day) {
        if (!a.object || !ApiAppendObject(again, *a.object, 3, a.busyOnly ? 1 : 0))
            std::abort();
        if (!a.busyOnly)
            Rewrite(*a.object);
    }
    std::vector<ApiDayAppointment> reread;
    if (!ApiReadDayAppointments(again.empty() ? nullptr : again.data(), again.size(), 3, reread))
        std::abort();
}

class BytesSource : public ApiByteSource {
public:
    BytesSource(const unsigned char* data, size_t size) : m_data(data), m_size(size) {}
    bool ReadByte(unsigned char& byte, int) override
    {
        if (m_pos >= m_size)
            return false;
        byte = m_data[m_pos++];
        return true;
    }

private:
    const unsigned char* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

void ReadAnswer(const unsigned char* data, size_t size)
{
    BytesSource source(data, size);
    ApiAnswerHead head;
    if (!ApiReadAnswerHead(source, 20, head))
        return;
    if (head.cookie.size() > size_t(ApiMaxCookieValue))
        std::abort();
    ApiBytes body;
    if (!ApiReadAnswerBody(source, head.contentLength, body))
        return;
    std::vector<KalListRecord> kals;
    ApiReadKalList(body.data(), body.size(), kals);
    const unsigned char* p = body.data();
    int32_t left = int32_t(body.size());
    ApiBatchEntry entry;
    while (left >= 4 && ApiReadBatchEntry(p, left, ApiGetInt32(p), 0, 3, entry)) {
        if (entry.object)
            Rewrite(*entry.object);
    }
    p = body.data();
    left = int32_t(body.size());
    MultiOperationResult result;
    while (ApiReadMultiResult(p, left, result) == ApiResultRead::Ok) {
        if (left < 0)
            std::abort();
    }
    ReadDay(body);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1 << 20))
        return 0;
    // An exact copy, so that any read behind the input is a read behind the allocation.
    ApiBytes input(data + 1, data + size);
    const unsigned char* bytes = input.empty() ? nullptr : input.data();
    int32_t length = int32_t(input.size());
    switch (data[0] % 4) {
    case 0: ReadSaveBody(bytes, length); break;
    case 1: ReadBatch(bytes, length); break;
    case 2: {
        ApiBytes inflated;
        if (InflateBuffer(bytes, input.size(), inflated, 1 << 20) == ApiInflateOk) {
            ReadBatch(inflated.empty() ? nullptr : inflated.data(), int32_t(inflated.size()));
            for (size_t i = 0; i + 4 <= inflated.size(); i += 4)
                (void)ApiGetInt32(inflated.data() + i);
        } else if (!inflated.empty()) {
            std::abort();
        }
        break;
    }
    default: ReadAnswer(bytes, input.size()); break;
    }
    return 0;
}
