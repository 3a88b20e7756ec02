/*
 * Keeps a selection as record numbers and turns one into a row when asked, through the file set
 * and table information held beside them. The list can also be written to a byte stream and
 * rebuilt from it, so writestream and the stream constructor must agree on each offset. Both
 * pointers are borrowed: nothing here deletes them, and they must stay valid while rows are
 * fetched.
 */
#include "Select.h"

#include "FileSet.h"
#include "StoreFormat.h"
#include "Table.h"
#include "TableInfo.h"

#include <cstring>

using StoreFormat::Get32;
using StoreFormat::Put32;

Select::Select(FileSet* fs, TableInfo* info, std::vector<int32_t> records)
    : m_fs(fs), m_info(info), m_records(std::move(records))
{
    count = long(m_records.size());
}

Select::Select(FileSet* fs, const char* stream, long length) : m_fs(fs), m_info(nullptr)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(stream);
    // Becomes 1 again after the last check, so a refused stream leaves an empty list and a count
    // of 0.
    m_valid = 0;
    if (!fs || !stream || length < 12 || p[0] != 'S' || p[1] != 'E' || p[2] != 1)
        return;
    int32_t table = int32_t(Get32(p + 3));
    int version = p[7];
    uint32_t n = Get32(p + 8);
    // n is held against the bytes present before anything is sized by it, then the length must
    // match exactly: three rows need 12 + 4 * 3 = 24 bytes, and 23 or 25 are refused.
    if (n > uint32_t((length - 12) / 4) || long(12 + 4 * uint64_t(n)) != length)
        return;
    m_info = fs->GetTableInfoV(table, version);
    if (!m_info)
        return;
    m_records.resize(n);
    for (uint32_t i = 0; i < n; ++i)
        m_records[i] = int32_t(Get32(p + 12 + 4 * i));
    count = long(n);
    m_valid = 1;
}

Select::~Select() = default;

long Select::GetRecordNumber(long index) const
{
    if (index < 0 || index >= long(m_records.size()))
        return -1;
    return m_records[size_t(index)];
}

long Select::GetTableNumber() const
{
    return m_info ? m_info->GetTableNumber() : 0;
}

Table* Select::GetTable(long index, int* deleted)
{
    if (deleted)
        *deleted = 0;
    if (!m_fs || !m_info || index < 0 || index >= long(m_records.size()))
        return nullptr;
    Table* row = m_fs->GetTable(m_info->GetTableNumber(), long(m_records[size_t(index)]));
    if (!row) {
        // The record is gone from the end of the file: an empty row.
        row = Table::Make(m_fs, m_info);
        if (deleted)
            *deleted = 1;
        return row;
    }
    if (deleted)
        *deleted = row->isnew();
    return row;
}

long Select::getstreamsize() const
{
    return long(12 + 4 * m_records.size());
}

// out must have room for getstreamsize() bytes.
void Select::writestream(char* out) const
{
    uint8_t* p = reinterpret_cast<uint8_t*>(out);
    p[0] = 'S';
    p[1] = 'E';
    p[2] = 1;
    Put32(p + 3, uint32_t(m_info ? m_info->GetTableNumber() : 0));
    p[7] = uint8_t(m_info ? m_info->GetVersion() : 0);
    Put32(p + 8, uint32_t(m_records.size()));
    for (size_t i = 0; i < m_records.size(); ++i)
        Put32(p + 12 + 4 * i, uint32_t(m_records[i]));
}
