/*
 * Turns a file header into bytes at fixed offsets and back, computes the checksums of headers and
 * pages, and builds file and folder names. Encoding stores the checksum last, over the finished
 * bytes; decoding compares it before it fills in a field.
 */
#include "StoreFormat.h"

#include "Crc32.h"
#include "FileManagerError.h"

#include <cstdio>

namespace StoreFormat {

namespace {
// Bytes 3 and 94 (oldLayout and indexMarker) count as zero, so either can change without a new
// checksum.
uint32_t HeaderCrc(const uint8_t* p)
{
    uint8_t copy[124];
    std::memcpy(copy, p, 124);
    copy[3] = 0;
    copy[94] = 0;
    return Crc32(copy, sizeof copy);
}
}   // namespace

void EncodeHeader(const FileHeader& h, uint8_t* out)
{
    // Bytes that no field uses must be zero, since the checksum covers those below 124 too.
    std::memset(out, 0, HeaderBytes);
    out[0] = 'T';
    out[1] = 'D';
    out[2] = 'F';
    out[3] = h.oldLayout;
    out[4] = 1;
    out[5] = h.kind;
    Put16(out + 6, h.fileset);
    Put32(out + 8, uint32_t(h.table));
    out[12] = h.version;
    out[13] = h.flags;
    Put32(out + 16, h.recordSize);
    Put32(out + 20, h.headerSize);
    Put32(out + 24, h.count);
    Put32(out + 28, uint32_t(h.freeHead));
    Put32(out + 32, h.live);
    Put32(out + 36, uint32_t(h.root));
    Put32(out + 40, h.keyLength);
    Put32(out + 44, h.height);
    out[48] = h.pageLayout;
    out[94] = h.indexMarker;
    Put32(out + 124, HeaderCrc(out));
}

// The first two returns leave h untouched; a failed range check returns Damaged with h already
// filled.
int DecodeHeader(const uint8_t* in, FileHeader& h)
{
    if (in[0] != 'T' || in[1] != 'D' || in[2] != 'F' || in[4] != 1)
        return FileManagerError::Foreign;
    if (Get32(in + 124) != HeaderCrc(in))
        return FileManagerError::Damaged;
    h.oldLayout = in[3];
    h.kind = in[5];
    h.fileset = Get16(in + 6);
    h.table = int32_t(Get32(in + 8));
    h.version = in[12];
    h.flags = in[13];
    h.recordSize = Get32(in + 16);
    h.headerSize = Get32(in + 20);
    h.count = Get32(in + 24);
    h.freeHead = int32_t(Get32(in + 28));
    h.live = Get32(in + 32);
    h.root = int32_t(Get32(in + 36));
    h.keyLength = Get32(in + 40);
    h.height = Get32(in + 44);
    h.pageLayout = in[48];
    h.indexMarker = in[94];
    // Kind 0 is the data file, 1 to MaxIndices are indexes, whose records are whole pages.
    bool index = h.kind >= 1;
    if (h.kind > MaxIndices || h.recordSize == 0 || h.recordSize > 0x100000 ||
        h.headerSize != (index ? IndexHeaderSize : DataHeaderSize) || (index && h.recordSize != PageSize) ||
        h.count > 0x7FFFFFFFu)
        return FileManagerError::Damaged;
    return 0;
}

uint32_t HeaderChecksum(const uint8_t* header)
{
    return HeaderCrc(header);
}

// Bytes 8 to 11 count as zero, so their content never alters the result.
uint32_t PageChecksum(const uint8_t* page)
{
    static const uint8_t zero[4] = {};
    uint32_t crc = Crc32(page, 8);
    crc = Crc32(zero, 4, crc);
    return Crc32(page + 12, PageSize - 12, crc);
}

// Table 7, version 2 gives t00007v2.dat for kind 0 and t00007v2.ix3 for kind 3.
std::string FileName(int32_t table, int version, int kind)
{
    char name[48];
    if (kind == 0)
        std::snprintf(name, sizeof name, "t%05ldv%d.dat", long(table), version);
    else
        std::snprintf(name, sizeof name, "t%05ldv%d.ix%d", long(table), version, kind);
    return name;
}

std::string FilesetFolderName(int fileset)
{
    char name[16];
    std::snprintf(name, sizeof name, "fs%03d", fileset);
    return name;
}

}   // namespace StoreFormat
