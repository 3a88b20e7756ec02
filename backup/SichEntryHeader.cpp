/*
 * Converts archive entry headers and field descriptors between memory and their little-endian
 * bytes. The small integer helpers work byte by byte, so neither the host's byte order nor the
 * alignment of the buffer matters. A header is filled by one of the factory functions and laid out
 * by Encode; Decode reads it back and refuses what is inconsistent. The descriptors behind a table
 * header have their own pair of functions, and their decoder takes the field count and record size
 * that Decode has checked.
 */
#include "SichEntryHeader.h"

#include <cstring>

namespace {

void Put32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void Put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

int16_t Get16(const uint8_t* p)
{
    // The 16 bits are taken over as a signed number: FF FF reads as -1, which lets
    // DecodeDescriptors notice a negative length.
    return int16_t(uint16_t(p[0] | p[1] << 8));
}

}   // namespace

void SichEntryHeader::Encode(uint8_t out[Size]) const
{
    // Zeroing first supplies the path's terminating 0 and the reserved bytes, and keeps leftovers
    // of the buffer out of the archive.
    std::memset(out, 0, Size);
    Put32(out, uint32_t(kind));
    Put32(out + 4, length);
    if (kind == SichEntryFile) {
        // A longer path is cut to 399 bytes without a message, so the last byte of the 400-byte
        // field stays 0 for Decode to find.
        size_t n = path.size() < 399 ? path.size() : 399;
        std::memcpy(out + 8, path.data(), n);
    } else if (kind == SichEntryTable) {
        Put32(out + 8, uint32_t(fileset));
        Put32(out + 12, uint32_t(table));
        Put32(out + 16, uint32_t(fieldCount));
        Put32(out + 20, uint32_t(recordSize));
        Put32(out + 24, uint32_t(recordCount));
    }
}

std::string SichEntryHeader::Decode(const uint8_t in[Size])
{
    kind = int32_t(Get32(in));
    length = Get32(in + 4);
    path.clear();
    // A header object may be used again, so values of an earlier entry must not survive into one
    // of another kind.
    fileset = table = fieldCount = recordSize = recordCount = 0;
    switch (kind) {
    case SichEntryEnd: return "";
    case SichEntryFile: {
        // The search covers just the path field (8 + 400 = 408), so a path without an end is not
        // read past the header.
        const void* nul = std::memchr(in + 8, 0, 400);
        if (!nul)
            return "the stored path has no end";
        path.assign(reinterpret_cast<const char*>(in + 8), size_t(static_cast<const uint8_t*>(nul) - (in + 8)));
        if (path.empty())
            return "the stored path is empty";
        return "";
    }
    case SichEntryTable: {
        fileset = int32_t(Get32(in + 8));
        table = int32_t(Get32(in + 12));
        fieldCount = int32_t(Get32(in + 16));
        recordSize = int32_t(Get32(in + 20));
        recordCount = int32_t(Get32(in + 24));
        // Negative counts must be refused before the conversions to unsigned below, where they
        // would turn into huge values.
        if (fieldCount < 0 || fieldCount > 32767 || recordSize < 5 || recordSize > 65536 || recordCount < 0)
            return "a table entry with impossible counts";
        // Worked in 64 bits so that large counts cannot wrap round to a matching length. Three
        // fields and 10 records of 20 bytes give 3 * 6 + 20 * 10 = 218.
        uint64_t expected = uint64_t(fieldCount) * DescriptorSize + uint64_t(recordSize) * uint64_t(recordCount);
        if (expected != length)
            return "a table entry whose length does not agree with its counts";
        return "";
    }
    default: return "an entry of unknown kind";
    }
}

SichEntryHeader SichEntryHeader::File(const std::string& p, uint32_t n)
{
    SichEntryHeader h;
    h.kind = SichEntryFile;
    h.length = n;
    h.path = p;
    return h;
}

SichEntryHeader SichEntryHeader::End()
{
    return SichEntryHeader();
}

SichEntryHeader SichEntryHeader::Table(int32_t fs, int32_t t, int32_t f, int32_t r, int32_t n)
{
    SichEntryHeader h;
    h.kind = SichEntryTable;
    h.fileset = fs;
    h.table = t;
    h.fieldCount = f;
    h.recordSize = r;
    h.recordCount = n;
    // The sum must stay below 2^32: Decode compares the full 64-bit value with this 32-bit field.
    h.length = uint32_t(uint64_t(f) * DescriptorSize + uint64_t(r) * uint64_t(n));
    return h;
}

void SichEntryHeader::EncodeDescriptors(const std::vector<SichFieldDescriptor>& fields, std::vector<uint8_t>& out)
{
    out.assign(fields.size() * DescriptorSize, 0);
    for (size_t i = 0; i < fields.size(); ++i) {
        Put16(out.data() + i * 6, uint16_t(fields[i].id));
        Put16(out.data() + i * 6 + 2, uint16_t(fields[i].type));
        Put16(out.data() + i * 6 + 4, uint16_t(fields[i].length));
    }
}

std::string SichEntryHeader::DecodeDescriptors(const uint8_t* in, int32_t count, int32_t size,
                                               std::vector<SichFieldDescriptor>& fields)
{
    // The caller must supply count * 6 readable bytes; a count of 0 or less gives an empty list.
    fields.assign(size_t(count > 0 ? count : 0), SichFieldDescriptor());
    // Starts at 1 for the status byte: fields of 4 and 10 bytes need a record of at least 15.
    long total = 1;
    for (int32_t i = 0; i < count; ++i) {
        fields[size_t(i)].id = Get16(in + i * 6);
        fields[size_t(i)].type = Get16(in + i * 6 + 2);
        fields[size_t(i)].length = Get16(in + i * 6 + 4);
        if (fields[size_t(i)].length < 0)
            return "a field of negative length";
        total += fields[size_t(i)].length;
        if (total > size)
            return "fields that do not fit the record";
    }
    return "";
}
