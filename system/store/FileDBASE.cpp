/*
 * Builds a dBASE header from the column descriptors when a file is made, and reads it back and
 * tests it against the file's size when one is opened. Making and checking both leave the header
 * length, record length and record count in the object, and fm_openinit hands these on as the
 * layout the File works with. While the file is open the File keeps the count; closing takes it
 * from there and writes it into the header.
 */
#include "FileDBASE.h"

#include "File.h"
#include "FileManager.h"
#include "StoreFormat.h"

#include <cstring>
#include <ctime>

using StoreFormat::Get16;
using StoreFormat::Get32;
using StoreFormat::Put16;
using StoreFormat::Put32;

namespace {
int Fail(int code, const std::string& text)
{
    FileManager::SetError(code, text);
    return code;
}
bool KnownType(uint8_t t)
{
    return t == 'C' || t == 'N' || t == 'F' || t == 'D' || t == 'L' || t == 'M';
}
}   // namespace

FileDBASE::FileDBASE(const char* p)
{
    if (p)
        path = p;
}

// The name is cut to 10 bytes so that byte 10 stays zero and ends it. Length and decimals get one
// byte each, so they must lie within 0 to 255.
FileDBASE::Descriptor FileDBASE::MakeDescriptor(const std::string& name, char type, int length, int decimals)
{
    Descriptor d{};
    std::memcpy(d.data(), name.data(), name.size() < 10 ? name.size() : 10);
    d[11] = uint8_t(type);
    d[16] = uint8_t(length);
    d[17] = uint8_t(decimals);
    return d;
}

// Stops after 11 bytes even without a zero, so a name field filled to its end does not run into
// the type letter at byte 11.
std::string FileDBASE::DescriptorName(const Descriptor& d)
{
    size_t n = 0;
    while (n < 11 && d[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(d.data()), n);
}

int FileDBASE::fm_makepath(std::string& p)
{
    p = path;
    return 0;
}

int FileDBASE::fm_createheader(File& file)
{
    // The upper limit keeps the header length within its 16 bits: 1000 columns give 32 + 32000 + 1
    // = 32033 bytes.
    if (fields.empty() || fields.size() > 1000)
        return Fail(FileManagerError::InvalidArgument, "a dBASE file needs 1 to 1000 columns");
    // Starts at 1 for the flag byte in front of the columns: columns of 10 and 5 bytes make
    // records of 16.
    long length = 1;
    for (const Descriptor& d : fields)
        length += d[16];
    if (length > 65535)
        return Fail(FileManagerError::InvalidArgument, "dBASE records are at most 65535 bytes");
    recordlength = length;
    recordcount = 0;
    m_headerLength = long(32 + 32 * fields.size() + 1);
    // One byte longer than the header, because the end mark of a file without records follows the
    // header directly and is written together with it.
    std::vector<uint8_t> head(size_t(m_headerLength) + 1, 0);
    std::time_t now = std::time(nullptr);
    std::tm* t = std::localtime(&now);
    head[0] = 0x03;
    head[1] = uint8_t(t ? t->tm_year : 0);
    head[2] = uint8_t(t ? t->tm_mon + 1 : 1);
    head[3] = uint8_t(t ? t->tm_mday : 1);
    Put32(head.data() + 4, 0);
    Put16(head.data() + 8, uint16_t(m_headerLength));
    Put16(head.data() + 10, uint16_t(recordlength));
    for (size_t i = 0; i < fields.size(); ++i)
        std::memcpy(head.data() + 32 + 32 * i, fields[i].data(), 32);
    head[size_t(m_headerLength) - 1] = 0x0D;
    head[size_t(m_headerLength)] = 0x1A;
    headersize = m_headerLength;
    recordsize = recordlength;
    file.SetRecordCount(0);
    return file.WriteAt(0, head.data(), head.size());
}

int FileDBASE::fm_checkheader(File& file)
{
    int64_t size = file.Size();
    uint8_t head[32];
    if (size < 33 || file.ReadAt(0, head, sizeof head) != 0) {
        // Drops the read's own error so that the caller sees the file reported as foreign.
        FileManager::ClearError();
        return Fail(FileManagerError::Foreign, "not a dBASE file: " + file.GetPath());
    }
    // Only the low three bits count as the version, so 0x83 passes as 3. 0x30 and 0x31 would give
    // 0 and 1 and are therefore accepted by their whole value.
    uint8_t version = head[0] & 0x07;
    if (version != 3 && head[0] != 0x30 && head[0] != 0x31)
        return Fail(FileManagerError::Foreign, "not a dBASE III file: " + file.GetPath());
    uint32_t count = Get32(head + 4);
    uint16_t hlen = Get16(head + 8);
    uint16_t rlen = Get16(head + 10);
    // At least 33 bytes are needed for the fixed part and the 0x0D mark, which also leaves one
    // byte or more to read below.
    if (hlen < 33 || int64_t(hlen) > size || rlen < 1)
        return Fail(FileManagerError::Damaged, "damaged dBASE header: " + file.GetPath());
    // Descriptors up to the 0x0D mark (some writers leave bytes behind it).
    std::vector<uint8_t> rest(size_t(hlen) - 32);
    if (file.ReadAt(32, rest.data(), rest.size()) != 0) {
        FileManager::ClearError();
        return Fail(FileManagerError::Damaged, "damaged dBASE header: " + file.GetPath());
    }
    std::vector<Descriptor> found;
    size_t at = 0;
    while (at < rest.size() && rest[at] != 0x0D) {
        // A descriptor cut off by the end of the header is refused before 32 bytes are copied from
        // it.
        if (at + 32 > rest.size())
            return Fail(FileManagerError::Damaged, "dBASE column descriptors run past the header: " + file.GetPath());
        Descriptor d;
        std::memcpy(d.data(), rest.data() + at, 32);
        if (!KnownType(d[11]) || d[16] == 0)
            return Fail(FileManagerError::Damaged, "unknown dBASE column in " + file.GetPath());
        found.push_back(d);
        at += 32;
    }
    // Either the loop ran out of bytes without meeting 0x0D, or the mark came before the first
    // column.
    if (at >= rest.size() || found.empty())
        return Fail(FileManagerError::Damaged, "dBASE header without the end of its columns: " + file.GetPath());
    long sum = 1;
    for (const Descriptor& d : found)
        sum += d[16];
    if (sum != rlen)
        return Fail(FileManagerError::Damaged, "dBASE record length does not fit the columns: " + file.GetPath());
    // Computed in 64 bits, since a 32-bit count times the record length can exceed 32 bits. A
    // longer file is accepted, as the end mark already adds a byte.
    if (uint64_t(hlen) + uint64_t(count) * rlen > uint64_t(size))
        return Fail(FileManagerError::Damaged, "the dBASE file is shorter than its records: " + file.GetPath());
    // The members change only after all the checks, so a refused file leaves the earlier
    // description as it was.
    fields = found;
    recordcount = long(count);
    recordlength = rlen;
    m_headerLength = hlen;
    return 0;
}

int FileDBASE::fm_openinit(File& file)
{
    // Made and accepted headers have at least 33 bytes, so zero means this object has not seen one
    // yet.
    if (m_headerLength == 0) {
        // Opened without the check: take the header as it is, bounded by the file.
        int rc = fm_checkheader(file);
        if (rc)
            return rc;
    }
    headersize = m_headerLength;
    recordsize = recordlength;
    file.SetRecordCount(recordcount);
    return 0;
}

// Writes the count at offset 4 and the end mark right behind the last record: a header of 65 bytes
// and 3 records of 16 put it at offset 113. The mark is skipped if writing the count fails.
int FileDBASE::fm_beforeclose(File& file)
{
    uint8_t count[4];
    recordcount = file.GetRecordCount();
    Put32(count, uint32_t(recordcount));
    int rc = file.WriteAt(4, count, 4);
    uint8_t end = 0x1A;
    if (rc == 0)
        rc = file.WriteAt(uint64_t(headersize) + uint64_t(recordcount) * uint64_t(recordsize), &end, 1);
    return rc;
}
