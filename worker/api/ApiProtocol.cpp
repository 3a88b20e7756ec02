/*
 * Turns the records of the client interface into bytes and back. Writers append to a vector and,
 * where an object's stream cannot be written, cut it back so that no half-written stream stays.
 * The batch entry, operation and result readers work on a cursor and a remaining length and move
 * both only on success, so a caller can loop over records lying back to back. They leave the
 * format of an object's stream to KalObjectFactory and OmbraObject.
 */
#include "ApiProtocol.h"

#include "KalObjectFactory.h"
#include "KalObjectStream.h"
#include "OmbraTermin.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

// Shifts fix the byte order whatever the machine's own: 258 goes out as 02 01 00 00. The unsigned
// copy makes the shifts well defined for negative values too.
void ApiPutInt32(ApiBytes& out, int32_t value)
{
    uint32_t v = static_cast<uint32_t>(value);
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    out.insert(out.end(), b, b + 4);
}

int32_t ApiGetInt32(const unsigned char* p)
{
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// ---- objects ---------------------------------------------------------------------------------

int32_t ApiKindOfTypeByte(int typeByte)
{
    return KalObjectTypeOfBlock(typeByte);
}

std::unique_ptr<OmbraObject> ApiReadObject(const unsigned char*& cursor, int32_t& remaining, int version,
                                           int32_t family)
{
    if (cursor == nullptr || remaining < 2)
        return nullptr;
    int32_t kind = ApiKindOfTypeByte(cursor[1]);
    if (kind == 0)
        return nullptr;
    // A family is named by its first kind and the recurring one follows: family 3 admits kinds 3
    // and 4.
    if (family != 0 && kind != family && kind != family + 1)
        return nullptr;
    return KalObjectFactory::ReadObject(cursor, remaining, version);
}

bool ApiAppendObject(ApiBytes& out, const OmbraObject& object, int version, int reduced)
{
    int32_t size = object.GetStreamSize(reduced, version);
    if (size < 0)
        return false;
    size_t at = out.size();
    out.resize(at + size_t(size));
    unsigned char* end = object.FillStream(out.data() + at, reduced, version);
    // The stream must end exactly where GetStreamSize announced. Any other end counts as failure,
    // and the vector goes back to its old length.
    if (end == nullptr || end != out.data() + at + size) {
        out.resize(at);
        return false;
    }
    return true;
}

// ---- appointments of a day -------------------------------------------------------------------

namespace {

// One appointment stream at `at` in the form asked; null when it does not read. `used` is its
// length.
std::unique_ptr<OmbraObject> ReadDayStream(const unsigned char* at, int32_t remaining, int version, bool busyOnly,
                                           int32_t& used)
{
    used = 0;
    if (remaining < 2)
        return nullptr;
    int32_t kind = ApiKindOfTypeByte(at[1]);
    if (kind != KalObjectTermin && kind != KalObjectTerminW)
        return nullptr;
    std::unique_ptr<OmbraObject> object = KalObjectFactory::Create(kind);
    auto* termin = dynamic_cast<OmbraTermin*>(object.get());
    if (termin == nullptr)
        return nullptr;
    const unsigned char* cursor = at;
    int32_t left = remaining;
    int ok = busyOnly ? termin->ReadShortFromStream(cursor, left, version)
                      : termin->ReadFromStream(cursor, left, 0, version);
    // A read that consumed nothing is refused too, so each stream moves the search forward and
    // position 0 is not reached again.
    if (!ok || left >= remaining)
        return nullptr;
    used = remaining - left;
    return object;
}

}   // namespace

// Searches for a chain of streams covering the body exactly. Each position taken is tried in both
// forms, and each new end position remembers where its stream began. Say a 100-byte body reads
// from 0 as a full stream of 60 bytes or a short one of 40: positions 40 and 60 open. 40 is taken
// first; if a stream of 60 bytes reads there, 100 is reached and the search stops. The chain is
// then followed back from 100 to 40 to 0. One wrong guess at a form thus does not spoil the day.
bool ApiReadDayAppointments(const unsigned char* body, size_t length, int version,
                            std::vector<ApiDayAppointment>& appointments)
{
    appointments.clear();
    if (length == 0)
        return true;
    // Also keeps the length within int32, which the positions use.
    if (body == nullptr || length > ApiMaxInflatedBody)
        return false;
    const int32_t end = int32_t(length);
    // Every position a chain of readable streams reaches from the start, with the stream that
    // reached it first; positions are taken in body order, so each is tried once.
    struct Step {
        int32_t from = 0;
        ApiDayAppointment appointment;
    };
    std::map<int32_t, Step> reached;
    std::set<int32_t> open{0};
    while (!open.empty() && !reached.count(end)) {
        int32_t at = *open.begin();
        open.erase(open.begin());
        for (bool busyOnly : {false, true}) {
            int32_t used = 0;
            std::unique_ptr<OmbraObject> object = ReadDayStream(body + at, end - at, version, busyOnly, used);
            // The first stream to reach a position keeps it. This bounds the work to two reads per
            // position, however many chains meet there.
            if (!object || reached.count(at + used))
                continue;
            Step& step = reached[at + used];
            step.from = at;
            step.appointment.object = std::move(object);
            step.appointment.busyOnly = busyOnly;
            open.insert(at + used);
        }
    }
    if (!reached.count(end))
        return false;
    // Walks from the end to the start by the remembered origins, so the appointments come out last
    // first and are reversed below.
    for (int32_t at = end; at != 0;) {
        Step& step = reached.at(at);
        appointments.push_back(std::move(step.appointment));
        at = step.from;
    }
    std::reverse(appointments.begin(), appointments.end());
    return true;
}

// ---- KalListRecord -------------------------------------------------------------------------

void ApiAppendKalListRecord(ApiBytes& out, int32_t id, const char* name)
{
    ApiPutInt32(out, id);
    // A null name gives an empty one, still closed by its zero byte: id 5 without a name is 05 00
    // 00 00 00.
    size_t n = name ? std::strlen(name) : 0;
    out.insert(out.end(), name, name + n);
    out.push_back(0);
}

// Records read before a fault stay in the vector, so the result has to be checked before the list
// is used.
bool ApiReadKalList(const unsigned char* body, size_t length, std::vector<KalListRecord>& records)
{
    records.clear();
    if (body == nullptr || length == 0)
        return false;
    size_t pos = 0;
    while (pos < length) {
        if (length - pos < 4)
            return false;
        KalListRecord r;
        r.id = ApiGetInt32(body + pos);
        pos += 4;
        size_t start = pos;
        while (pos < length && body[pos] != 0)
            ++pos;
        r.name.assign(reinterpret_cast<const char*>(body + start), pos - start);
        if (pos < length)
            ++pos;   // the zero byte
        records.push_back(std::move(r));
    }
    return true;
}

// ---- save flags ------------------------------------------------------------------------------

ApiFlagsRead ApiReadSaveFlags(const unsigned char* body, int32_t length, ApiSaveFlags& flags)
{
    if (body == nullptr || length < 3)
        return ApiFlagsRead::TooShort;
    bool values[3];
    for (int i = 0; i < 3; ++i) {
        // Signed reading splits the upper half off: 128 to 255 become negative and count as yes,
        // while 2 to 127 are refused.
        int v = static_cast<signed char>(body[i]);
        if (v >= 2 && v <= 127)
            return ApiFlagsRead::Refused;
        values[i] = v != 0;
    }
    flags.noCheck = values[0];
    flags.hasPrevious = values[1];
    flags.hasNew = values[2];
    return ApiFlagsRead::Ok;
}

void ApiAppendSaveFlags(ApiBytes& out, const ApiSaveFlags& flags)
{
    out.push_back(flags.noCheck ? 1 : 0);
    out.push_back(flags.hasPrevious ? 1 : 0);
    out.push_back(flags.hasNew ? 1 : 0);
}

// ---- ObjectBatchEntry ------------------------------------------------------------------------

int64_t ApiBatchEntrySize(const OmbraObject* object, int version)
{
    if (object == nullptr)
        return 5;
    int32_t size = object->GetStreamSize(0, version);
    // Summed in 64 bits, as a stream size near the int32 maximum plus 5 would overflow; -1 says
    // the stream has no usable size.
    return size < 0 ? -1 : 5 + int64_t(size);
}

void ApiAppendBatchEntry(ApiBytes& out, int32_t id, ApiObjectStatus status, const OmbraObject* object, int version)
{
    ApiPutInt32(out, id);
    if (status == ApiObjectSent && object != nullptr) {
        // Marks the place of the status byte, not of the id: a failed stream is replaced by
        // another status, while the entry itself stays in its place in the answer.
        size_t at = out.size();
        out.push_back(ApiObjectSent);
        if (!ApiAppendObject(out, *object, version)) {
            out.resize(at);
            out.push_back(ApiObjectHidden);   // cannot be carried: the reader sees no stream
        }
        return;
    }
    out.push_back(status == ApiObjectSent ? ApiObjectMissing : status);
}

bool ApiReadBatchEntry(const unsigned char*& cursor, int32_t& remaining, int32_t expectedId, int32_t expectedKind,
                       int version, ApiBatchEntry& entry)
{
    if (cursor == nullptr || remaining < 5)
        return false;
    int32_t id = ApiGetInt32(cursor);
    // A different id means the answer is out of step with the request, and nothing behind it can
    // be matched.
    if (id != expectedId)
        return false;
    int status = cursor[4];
    const unsigned char* p = cursor + 5;
    int32_t left = remaining - 5;
    entry.id = id;
    entry.status = status;
    entry.object.reset();
    if (status == ApiObjectMissing || status == ApiObjectHidden) {
        cursor = p;
        remaining = left;
        return true;
    }
    if (status != ApiObjectSent || left < 2)
        return false;
    int32_t kind = ApiKindOfTypeByte(p[1]);
    // Stricter than ApiReadObject's family test: a recurring task does not pass for a plain one
    // when kind 3 is expected.
    if (kind == 0 || (expectedKind != 0 && kind != expectedKind))
        return false;
    entry.object = ApiReadObject(p, left, version);
    if (!entry.object)
        return false;
    cursor = p;
    remaining = left;
    return true;
}

// ---- MultiOperationRecord --------------------------------------------------------------------

bool ApiAppendMultiOperation(ApiBytes& out, int32_t kind, int32_t operation, const OmbraObject* previous,
                             const OmbraObject* next, int version)
{
    // Start of the whole record: when the second copy fails, the head and the first copy go as
    // well, so no announced copy is left without its stream.
    size_t at = out.size();
    ApiPutInt32(out, kind);
    ApiPutInt32(out, operation);
    ApiPutInt32(out, previous ? 1 : 0);
    ApiPutInt32(out, next ? 1 : 0);
    if ((previous && !ApiAppendObject(out, *previous, version)) || (next && !ApiAppendObject(out, *next, version))) {
        out.resize(at);
        return false;
    }
    return true;
}

bool ApiReadMultiOperation(const unsigned char*& cursor, int32_t& remaining, int version, MultiOperationRecord& record)
{
    if (cursor == nullptr || remaining < ApiMultiOperationHeadSize)
        return false;
    const unsigned char* p = cursor + ApiMultiOperationHeadSize;
    int32_t left = remaining - ApiMultiOperationHeadSize;
    record.kind = ApiGetInt32(cursor);
    record.operation = ApiGetInt32(cursor + 4);
    bool hasPrevious = ApiGetInt32(cursor + 8) != 0;
    bool hasNext = ApiGetInt32(cursor + 12) != 0;
    record.previous.reset();
    record.next.reset();
    if (hasPrevious && !(record.previous = ApiReadObject(p, left, version)))
        return false;
    if (hasNext && !(record.next = ApiReadObject(p, left, version))) {
        record.previous.reset();
        return false;
    }
    cursor = p;
    remaining = left;
    return true;
}

// ---- MultiOperationResult --------------------------------------------------------------------

void ApiMultiResultHead(unsigned char head[ApiMultiResultHeadSize], int32_t result, int32_t id, int32_t reportLength)
{
    ApiBytes b;
    ApiPutInt32(b, result);
    ApiPutInt32(b, id);
    ApiPutInt32(b, reportLength);
    std::memcpy(head, b.data(), ApiMultiResultHeadSize);
}

void ApiAppendMultiResult(ApiBytes& out, const MultiOperationResult& result)
{
    unsigned char head[ApiMultiResultHeadSize];
    ApiMultiResultHead(head, result.result, result.id, int32_t(result.report.size()));
    out.insert(out.end(), head, head + ApiMultiResultHeadSize);
    out.insert(out.end(), result.report.begin(), result.report.end());
}

ApiResultRead ApiReadMultiResult(const unsigned char*& cursor, int32_t& remaining, MultiOperationResult& result)
{
    if (cursor == nullptr || remaining < ApiMultiResultHeadSize)
        return ApiResultRead::End;
    int32_t length = ApiGetInt32(cursor + 8);
    // Subtracting on the right avoids the overflow that adding 12 to a huge length would cause.
    // With 20 bytes remaining, a text of 8 passes and one of 9 is Bad.
    if (length < 0 || length > remaining - ApiMultiResultHeadSize)
        return ApiResultRead::Bad;
    result.result = ApiGetInt32(cursor);
    result.id = ApiGetInt32(cursor + 4);
    result.report.assign(reinterpret_cast<const char*>(cursor + ApiMultiResultHeadSize), size_t(length));
    cursor += ApiMultiResultHeadSize + length;
    remaining -= ApiMultiResultHeadSize + length;
    return ApiResultRead::Ok;
}

// ---- form encoding ---------------------------------------------------------------------------

std::string ApiFormEncode(const char* text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Read as unsigned, so bytes above 127 give valid indexes into the hex digits: 0xFC becomes
    // %FC. The text a+b c becomes a%2Bb+c.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p) {
        unsigned char c = *p;
        if (c == ' ') {
            out += '+';
        } else if (c >= 33 && c <= 126 && c != '%' && c != '&' && c != '+' && c != '=') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string ApiLoginBody(const char* name, const char* password, int version)
{
    // Encoding both values keeps a & or = typed in them from being taken for a field boundary: the
    // name a&b travels as Name=a%26b.
    return "Name=" + ApiFormEncode(name) + "&Pwd=" + ApiFormEncode(password) + "&Version=" + std::to_string(version);
}
