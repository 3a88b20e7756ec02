/*
 * Fills an appender with the live records of an older version's table file, rebuilt in the current
 * layout. ConvertInto picks the source version, then walks its file in record order, passing over
 * deleted records and memo chain pieces. Each row is assembled in a zeroed buffer, with
 * ConvertField doing one field at a time. Memo values are read through a second handle on the same
 * file and written to the appender before the row that points at them.
 */
#include "VersionConversion.h"

#include "DataBase.h"
#include "FieldTypes.h"
#include "FileManager.h"
#include "FileSet.h"
#include "TableInfo.h"

#include <cstring>
#include <vector>

namespace {
constexpr long ChainHead = 9;

// Bytes 1 and 2, right after the flag byte, are nonzero in a piece of a memo chain. In a table
// without memo fields they are ordinary field data, hence the HasMemo test.
bool IsContinuation(const TableInfo* info, const uint8_t* fileRecord)
{
    return info->HasMemo() && (fileRecord[1] | fileRecord[2]);
}

// The value of one field of the old record as text for a memo field of the new layout, or
// converted into the new record's place.
int ConvertField(const TableInfo::Field& from, const uint8_t* src, const std::string* memo, const TableInfo::Field& to,
                 uint8_t* dst, std::string& memoOut)
{
    // A memo source goes to ms_transform as a MemoValue descriptor, so the length passed is the
    // descriptor's size, not the text's.
    MemoValue in;
    const void* source = src;
    long sourceLength = from.length;
    if (memo) {
        in.data = memo->data();
        in.length = int32_t(memo->size());
        source = &in;
        sourceLength = long(sizeof in);
    }
    if (FieldType::IsMemo(to.type)) {
        std::vector<char> buffer(size_t(memo ? memo->size() : 0) + 1024);
        MemoValue out;
        out.data = buffer.data();
        // On the way in this is the room in the buffer; after the call it is the length of the
        // result.
        out.length = int32_t(buffer.size());
        int rc = DataBase::ms_transform(from.type, source, sourceLength, to.type, &out, long(sizeof out));
        if (rc < 0)
            return rc;
        memoOut.assign(buffer.data(), size_t(out.length));
        return rc;
    }
    return DataBase::ms_transform(from.type, source, sourceLength, to.type, dst, to.length);
}
}   // namespace

namespace VersionConversion {

int ConvertInto(FileSet* fs, TableInfo* info, RecordAppender& out, int& oldVersion)
{
    oldVersion = -1;
    const long table = info->GetTableNumber();
    TableInfo* older = nullptr;
    std::unique_ptr<DirectTableFile> source;
    // With current version 3 and predecessor 1 the order is 1, 0, 9, 8 down to 4, and reaching 3
    // ends the search.
    for (int step = 0, v = info->GetPredecessor(); step < 10 && v >= 0; ++step, v = v == 0 ? 9 : v - 1) {
        if (v == info->GetVersion())
            break;
        TableInfo* candidate = fs->getidxinfo(table, v) ? fs->GetTableInfoV(table, v) : nullptr;
        FileManager::ClearError();
        if (!candidate || candidate->GetRecordLength() <= 0)
            continue;
        auto file =
            std::make_unique<DirectTableFile>(int(fs->GetStorageNumber()), table, v, candidate->GetFileRecordSize());
        int rc = file->file().open(0, 4, 1);
        if (rc == FileManagerError::FileMissing) {
            FileManager::ClearError();
            continue;
        }
        // Only a missing file lets the search go on. Another open error fails the conversion,
        // since going further down would bring back staler records.
        if (rc)
            return 0;
        older = candidate;
        source = std::move(file);
        oldVersion = v;
        break;
    }
    if (!older)
        return 1;

    File& in = source->file();
    const long inSize = in.GetRecordSize();
    const long count = in.GetRecordCount();
    DirectTableFile chainsOf(int(fs->GetStorageNumber()), table, oldVersion, inSize);
    if (older->HasMemo() && chainsOf.file().open(0, 4, 1) != 0)
        return 0;
    in.setbuffer(1 << 20);
    const long outSize = info->GetFileRecordSize();
    std::vector<uint8_t> rec(static_cast<size_t>(inSize));
    std::vector<uint8_t> target(static_cast<size_t>(outSize));
    std::vector<std::string> memoIn(size_t(older->GetFieldCount()));
    std::string memoOut;
    std::vector<uint8_t> scratch;
    chainsOf.file().setbuffer(256 << 10);
    for (long r = 0; r < count; ++r) {
        in[1] = r;
        in >> reinterpret_cast<char*>(rec.data());
        // One unreadable record fails the whole conversion, whereas Repair::Copy skips it. The
        // repair then stops before the old version's files are deleted.
        if (FileManager::HasError())
            return 0;
        if ((rec[0] & 1) || IsContinuation(older, rec.data()))
            continue;
        std::fill(target.begin(), target.end(), 0);
        info->setzero(reinterpret_cast<char*>(target.data() + 1));
        for (int p = 0; p < info->GetFieldCount(); ++p) {
            const TableInfo::Field& to = info->GetField(p);
            if (to.id == TableInfo::MemoMarkId)
                continue;
            int q = older->FindField(to.id);
            if (q < 0) {
                if (FieldType::IsMemo(to.type))
                    MemoChain::Empty(target.data() + 1 + to.offset);
                continue;
            }
            const TableInfo::Field& from = older->GetField(q);
            const uint8_t* src = rec.data() + 1 + from.offset;
            std::string* memo = nullptr;
            if (FieldType::IsMemo(from.type)) {
                memo = &memoIn[size_t(q)];
                // A damaged value of the old version is not carried over.
                if (MemoChain::Read(chainsOf.file(), inSize, count, q, src, *memo, scratch) != MemoChain::Sound)
                    memo->clear();
            }
            memoOut.clear();
            // A value that cannot be converted costs this field only; the row is still appended.
            if (ConvertField(from, src, memo, to, target.data() + 1 + to.offset, memoOut) < 0)
                continue;
            // Write puts the chain into the output and its head into the row's buffer, so it has
            // to come before the row's Append.
            if (FieldType::IsMemo(to.type) &&
                MemoChain::Write(out, outSize, p, memoOut, target.data() + 1 + to.offset) != 0)
                return 0;
        }
        if (out.Append(target.data()) != 0)
            return 0;
    }
    return out.Flush() == 0 ? 1 : 0;
}

}   // namespace VersionConversion
