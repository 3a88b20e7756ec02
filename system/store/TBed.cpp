/*
 * Holds a row condition as a tree of comparison nodes and AND/OR joins, tests it against a record
 * and turns it into bytes and back. The constructors build the tree from code, or Parse builds it
 * from a stream, which Write produces in the same layout. Matches walks the joins and hands each
 * comparison to Compare, which brings field and value to a common form, text or number, and lets
 * Decide apply the operator. m_valid guards the public walks: a join with a missing part is
 * invalid, and its child pointers must not be followed.
 */
#include "TBed.h"

#include "FieldTypes.h"
#include "StoreFormat.h"
#include "String.h"
#include "TableInfo.h"
#include "XDatum.h"
#include "XTime.h"

#include <cstring>

using StoreFormat::Get16;
using StoreFormat::Get32;
using StoreFormat::Get64;
using StoreFormat::Put16;
using StoreFormat::Put32;
using StoreFormat::Put64;

// m_kind tells which of m_int, m_real and m_text holds the value; the other two keep their
// defaults.
TBed::TBed(long field, int op, long value) : m_field(field), m_op(op), m_kind(Integer), m_int(value) {}
TBed::TBed(long field, int op, int value) : m_field(field), m_op(op), m_kind(Integer), m_int(value) {}
TBed::TBed(long field, int op, double value) : m_field(field), m_op(op), m_kind(Real), m_real(value) {}
TBed::TBed(long field, int op, const char* value) : m_field(field), m_op(op), m_kind(Text), m_text(value ? value : "")
{
}
// The length is passed along, so a zero byte inside the String does not end the text, as it does
// in the const char* form.
TBed::TBed(long field, int op, const String& value)
    : m_field(field), m_op(op), m_kind(Text), m_text(value.GetS(), size_t(value.Length()))
{
}
TBed::TBed(long field, int op, const XDatum& value) : m_field(field), m_op(op), m_kind(Date), m_int(value.GetValue()) {}
TBed::TBed(long field, int op, const XTime& value) : m_field(field), m_op(op), m_kind(Time), m_int(value.GetValue()) {}

// Ownership passes to this node even when the result is invalid, so the caller must not delete the
// parts in either case. Invalidity climbs upwards: one bad part makes every join above it invalid.
TBed::TBed(TBed* left, int join, TBed* right)
    : m_isJoin(true), m_join(join == Or ? Or : And), m_left(left), m_right(right)
{
    m_valid = left && right && left->m_valid && right->m_valid && (join == And || join == Or);
}

// Parse advances p past the root node, and the stream counts as sound only if p then stands
// exactly at the end, so trailing bytes are refused. Since Parse returns a separate node, its
// contents are moved into this object; a member added to the class has to be carried over here
// too.
TBed::TBed(const char* stream, long length)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(stream);
    if (!stream || length < 4 || p[0] != 'T' || p[1] != 'B' || p[2] != 1) {
        m_valid = false;
        return;
    }
    const uint8_t* end = p + length;
    p += 3;
    std::unique_ptr<TBed> root = Parse(p, end, 0);
    if (!root || p != end) {
        m_valid = false;
        return;
    }
    m_isJoin = root->m_isJoin;
    m_join = root->m_join;
    m_left = std::move(root->m_left);
    m_right = std::move(root->m_right);
    m_field = root->m_field;
    m_op = root->m_op;
    m_kind = root->m_kind;
    m_int = root->m_int;
    m_real = root->m_real;
    m_text = std::move(root->m_text);
}

TBed::~TBed() = default;

// Reads one node at p and leaves p just behind it. Because p is a reference shared by the
// recursion, the right part of a join starts where the left one ended. Null means failure at any
// level, and the nodes built so far are freed by their unique_ptrs.
std::unique_ptr<TBed> TBed::Parse(const uint8_t*& p, const uint8_t* end, int depth)
{
    // The depth limit keeps a deeply nested stream from exhausting the stack; the root is depth 0,
    // so 65 levels are accepted.
    if (depth > 64 || p >= end)
        return nullptr;
    std::unique_ptr<TBed> node(new TBed());
    uint8_t tag = *p++;
    if (tag == 2) {
        if (p >= end)
            return nullptr;
        uint8_t join = *p++;
        if (join > 1)
            return nullptr;
        node->m_isJoin = true;
        node->m_join = join;
        node->m_left = Parse(p, end, depth + 1);
        if (!node->m_left)
            return nullptr;
        node->m_right = Parse(p, end, depth + 1);
        if (!node->m_right)
            return nullptr;
        return node;
    }
    // The four bytes checked here are the fixed part after the tag: two for the field, one for the
    // operator, one for the kind.
    if (tag != 1 || end - p < 4)
        return nullptr;
    node->m_field = int16_t(Get16(p));
    node->m_op = p[2];
    node->m_kind = p[3];
    p += 4;
    if (node->m_op > NotEqual)
        return nullptr;
    switch (node->m_kind) {
    case Integer:
        if (end - p < 8)
            return nullptr;
        node->m_int = int64_t(Get64(p));
        p += 8;
        break;
    case Real: {
        if (end - p < 8)
            return nullptr;
        uint64_t bits = Get64(p);
        std::memcpy(&node->m_real, &bits, 8);
        p += 8;
        break;
    }
    case Text: {
        if (end - p < 2)
            return nullptr;
        uint16_t n = Get16(p);
        p += 2;
        if (end - p < n)
            return nullptr;
        node->m_text.assign(reinterpret_cast<const char*>(p), n);
        p += n;
        break;
    }
    // Dates are widened without a sign and times with one: the bytes FF FF FF FF give 4294967295
    // as a Date but -1 as a Time.
    case Date:
        if (end - p < 4)
            return nullptr;
        node->m_int = Get32(p);
        p += 4;
        break;
    case Time:
        if (end - p < 4)
            return nullptr;
        node->m_int = int32_t(Get32(p));
        p += 4;
        break;
    default: return nullptr;
    }
    return node;
}

// Appends this node and its parts in the order Parse reads them, so a change to one needs the same
// change in the other. Joins follow both child pointers unchecked; the callers test m_valid first.
void TBed::Write(std::vector<uint8_t>& out) const
{
    if (m_isJoin) {
        out.push_back(2);
        out.push_back(uint8_t(m_join));
        m_left->Write(out);
        m_right->Write(out);
        return;
    }
    size_t at = out.size();
    out.resize(at + 5);
    out[at] = 1;
    Put16(&out[at + 1], uint16_t(int16_t(m_field)));
    out[at + 3] = uint8_t(m_op);
    out[at + 4] = uint8_t(m_kind);
    uint8_t b[8];
    switch (m_kind) {
    case Integer:
        Put64(b, uint64_t(m_int));
        out.insert(out.end(), b, b + 8);
        break;
    case Real: {
        uint64_t bits;
        std::memcpy(&bits, &m_real, 8);
        Put64(b, bits);
        out.insert(out.end(), b, b + 8);
        break;
    }
    case Text: {
        // The length field has 16 bits, so at most 65535 bytes of the text go into the stream.
        size_t n = m_text.size() > 65535 ? 65535 : m_text.size();
        Put16(b, uint16_t(n));
        out.insert(out.end(), b, b + 2);
        out.insert(out.end(), m_text.begin(), m_text.begin() + long(n));
        break;
    }
    default:
        Put32(b, uint32_t(m_int));
        out.insert(out.end(), b, b + 4);
        break;
    }
}

// Serializes into a temporary buffer to learn the size and adds 3 for the mark and version that
// writestream puts in front. An Integer comparison takes 3 + 5 + 8 = 16 bytes.
long TBed::getstreamsize() const
{
    if (!m_valid)
        return 0;
    std::vector<uint8_t> out;
    Write(out);
    return long(out.size() + 3);
}

// The buffer must hold getstreamsize() bytes. An invalid condition writes nothing, matching its
// size of 0.
void TBed::writestream(char* out) const
{
    if (!m_valid || !out)
        return;
    std::vector<uint8_t> bytes = {'T', 'B', 1};
    Write(bytes);
    std::memcpy(out, bytes.data(), bytes.size());
}

int TBed::EncodeValue(int type, int length, uint8_t* out) const
{
    if (m_kind == Text && type == FieldType::String)
        return FieldCodec::EncodeText(m_text.data(), m_text.size(), out, length);   // no copies
    FieldValue v;
    switch (m_kind) {
    case Integer:
    case Date:
        v.kind = FieldValue::Integer;
        v.i = m_int;
        break;
    case Time:
        v.kind = FieldValue::Integer;
        // A Time16 field counts in units of 60000, rounded up: 1 to 60000 become 1, 60001 becomes
        // 2, and zero or less stays 0.
        if (type == FieldType::Time16)
            v.i = m_int <= 0 ? 0 : (m_int - 1) / 60000 + 1;
        else
            v.i = m_int;
        break;
    case Real:
        v.kind = FieldValue::Real;
        v.d = m_real;
        break;
    case Text:
        v.kind = FieldValue::Text;
        v.s = m_text;
        break;
    }
    return FieldCodec::Encode(v, type, out, length);
}

namespace {

// Orders by unsigned bytes, and on a common prefix the shorter text comes first: "ab" is less than
// "abc".
int CompareText(const std::string& a, const std::string& b)
{
    int c = std::memcmp(a.data(), b.data(), a.size() < b.size() ? a.size() : b.size());
    if (c)
        return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Turns a three-way result (negative, zero, positive) into the operator's answer. The text
// operators have no such order and give false; Compare handles them before coming here.
bool Decide(int op, int c)
{
    switch (op) {
    case TBed::Equal: return c == 0;
    case TBed::LessEqual: return c <= 0;
    case TBed::Less: return c < 0;
    case TBed::Greater: return c > 0;
    case TBed::GreaterEqual: return c >= 0;
    case TBed::NotEqual: return c != 0;
    default: return false;
    }
}

}   // namespace

int TBed::Compare(const TableInfo& info, const uint8_t* record, MemoText memo, void* context) const
{
    // A missing field returns 0 before the operator is looked at, so even NotEqual does not match.
    int pos = info.FindField(short(m_field));
    if (pos < 0)
        return 0;
    const TableInfo::Field& f = info.GetField(pos);
    std::string fieldText;
    bool textField = f.type == FieldType::String || FieldType::IsMemo(f.type);
    bool textOp = m_op == Contains || m_op == BeginsWith || m_op == NotBeginsWith;
    if (textField || textOp) {
        // A memo's text comes from the callback, not from the record bytes; other fields are
        // decoded from the record.
        if (FieldType::IsMemo(f.type))
            fieldText = memo ? memo(context, pos) : std::string();
        else
            fieldText = FieldCodec::ToText(f.type, FieldCodec::Decode(f.type, record + f.offset, f.length));
        std::string valueText;
        if (m_kind == Text)
            valueText = m_text;
        else if (textField)
            valueText = m_kind == Real
                            ? FieldCodec::ToText(FieldType::Double, FieldValue{FieldValue::Real, 0, m_real, {}})
                            : std::to_string(m_int);
        else {
            // A text operator on a non-text field: the value is encoded as that field would store
            // it and decoded again, so both sides get their text from the same ToText conversion.
            std::vector<uint8_t> tmp(size_t(f.length) + 8, 0);
            EncodeValue(f.type, f.length, tmp.data());
            valueText = FieldCodec::ToText(f.type, FieldCodec::Decode(f.type, tmp.data(), f.length));
        }
        switch (m_op) {
        case Contains: return fieldText.find(valueText) != std::string::npos;
        case BeginsWith: return fieldText.compare(0, valueText.size(), valueText) == 0;
        case NotBeginsWith: return fieldText.compare(0, valueText.size(), valueText) != 0;
        default: return Decide(m_op, CompareText(fieldText, valueText));
        }
    }
    // Numbers: the value in the field's form, then both as numbers.
    uint8_t tmp[16] = {};
    EncodeValue(f.type, f.length, tmp);
    FieldValue a = FieldCodec::Decode(f.type, record + f.offset, f.length);
    FieldValue b = FieldCodec::Decode(f.type, tmp, f.length);
    int c;
    if (a.kind == FieldValue::Real || b.kind == FieldValue::Real) {
        double x = a.kind == FieldValue::Real ? a.d : double(a.i);
        double y = b.kind == FieldValue::Real ? b.d : double(b.i);
        // A real value compared with an integer field: compare with the value itself.
        if (m_kind == Real && a.kind == FieldValue::Integer)
            y = m_real;
        c = x < y ? -1 : (x > y ? 1 : 0);
    } else {
        int64_t x = a.i, y = b.i;
        // Both sides are integers in the field's form, but encoding a real value may have rounded
        // it. Comparing with m_real keeps the fraction: a field holding 2 is less than 2.5, and
        // never equal to it.
        if (m_kind == Real) {
            double dx = double(x);
            c = dx < m_real ? -1 : (dx > m_real ? 1 : 0);
            return Decide(m_op, c);
        }
        // With a 16-bit field and the value 70000, the encoded form could not hold the number, so
        // m_int itself is compared. Time16 keeps the encoded value b.i.
        if (m_kind == Integer || m_kind == Date) {
            // Beyond the field's range the value is compared as it is.
            y = m_int;
            if (f.type == FieldType::Time16)
                y = b.i;
        }
        c = x < y ? -1 : (x > y ? 1 : 0);
    }
    return Decide(m_op, c);
}

// The validity test has to come before the joins, whose parts may be null. The right part is
// evaluated only when the left one leaves the result open, so its memo callback may not be called
// at all.
int TBed::Matches(const TableInfo& info, const uint8_t* record, MemoText memo, void* context) const
{
    if (!m_valid)
        return 0;
    if (m_isJoin) {
        int l = m_left->Matches(info, record, memo, context);
        if (m_join == And)
            return l && m_right->Matches(info, record, memo, context);
        return l || m_right->Matches(info, record, memo, context);
    }
    return Compare(info, record, memo, context);
}
