/*
 * Copies a table into a dBASE file and reads such a file back into a table. ToDbase turns each
 * usable field into a column of fixed width and writes the rows as text; FromDbase matches columns
 * to fields by name, finds each row by its primary key and saves it. Both go through
 * DataBase::ms_transform for the values and run inside a subtransaction of DataBase::TM. Failures
 * travel in the FileManager error slot, which is pushed to the host before returning.
 */
#include "DbaseTransfer.h"

#include "DataBase.h"
#include "DirectTable.h"
#include "FieldTypes.h"
#include "File.h"
#include "FileManager.h"
#include "FileSet.h"
#include "PlatformFile.h"
#include "Table.h"
#include "TableInfo.h"
#include "TableZugriff.h"
#include "TransManager.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {
// Blanks and zero bytes at the end are dropped in every case, leading blanks only with front: "
// 12 " becomes "12" with it and "  12" without.
std::string Trimmed(const std::string& s, bool front)
{
    size_t b = 0, e = s.size();
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == 0))
        --e;
    while (front && b < e && s[b] == ' ')
        ++b;
    return s.substr(b, e - b);
}

// Ignores case for a to z only; other bytes must be equal.
bool SameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = char(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = char(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

// A number that does not fit its column in full is written with fewer digits (never cut, so
// that what is left is still the number).
std::string NumberFitting(short type, const char* field, short length, int width)
{
    FieldValue v = FieldCodec::Decode(type, field, length);
    double d = v.kind == FieldValue::Real ? v.d : double(v.i);
    // Takes the most digits that fit. For 2222222222222222 and width 15, 11 digits give
    // 2.2222222222e+15 with 16 characters, and 10 digits give 2.222222222e+15, which just fits.
    for (int digits = 15; digits > 0; --digits) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*g", digits, d);
        if (int(std::strlen(text)) <= width)
            return text;
    }
    // Not even one digit fits, so the column is filled with asterisks rather than a wrong number.
    return std::string(size_t(width), '*');
}
}   // namespace

namespace DbaseTransfer {

// Answers false for a type without a dBASE counterpart and for a width outside 1 to 254; ToDbase
// leaves such a field out.
bool ColumnOf(short type, short length, Column& c)
{
    switch (type) {
    case FieldType::String: c = {'C', length, 0}; break;
    case FieldType::Char: c = {'N', 3, 0}; break;
    case FieldType::Int: c = {'N', 6, 0}; break;
    case FieldType::Float: c = {'N', 15, 2}; break;
    case FieldType::Date16: c = {'C', 11, 0}; break;
    case FieldType::Date32: c = {'C', 19, 0}; break;
    case FieldType::Time16: c = {'C', 5, 0}; break;
    case FieldType::Long: c = {'N', 15, 0}; break;
    case FieldType::Double: c = {'N', 15, 2}; break;
    default: return false;
    }
    return c.length > 0 && c.length <= 254;
}

// Cuts or pads to exactly 10 characters. FromDbase trims the padding off again before it compares
// names.
std::string ColumnName(const std::string& fieldName)
{
    std::string name = fieldName.substr(0, 10);
    name.resize(10, ' ');
    return name;
}

std::string ColumnText(short type, const char* field, short length, const Column& column)
{
    // One byte more than the column and filled with zeros, so the text stays terminated at full
    // width.
    std::vector<char> text(size_t(column.length) + 1, 0);
    int rc = DataBase::ms_transform(type, field, length, FieldType::String, text.data(), column.length);
    std::string s(text.data(), strnlen(text.data(), size_t(column.length)));
    // Only numeric columns are written anew after a failed transform; text columns keep what
    // ms_transform produced.
    if (rc != 0 && column.type == 'N')
        s = NumberFitting(type, field, length, column.length);
    s.resize(size_t(column.length), ' ');
    return s;
}

void ToDbase(long fileset, long table, const char* path)
{
    FileSet* fs = DataBase::GetFileset(fileset);
    TableInfo* info = fs ? fs->GetTableInfo(table) : nullptr;
    if (!info || !path) {
        // An error already set by the lookup says more than this general one, so it is kept.
        if (!FileManager::HasError())
            FileManager::SetError(FileManagerError::InvalidArgument, "todbase needs a table and a path");
        DataBase::PushErrorToHost();
        return;
    }
    // Paired with the release below; from here on the function has no early return.
    info->access();
    FileDBASE dbf(path);
    std::vector<int> positions;
    std::vector<Column> columns;
    for (int p = 0; p < info->GetFieldCount(); ++p) {
        const TableInfo::Field& f = info->GetField(p);
        Column c;
        // Skipped fields enter neither list, so positions, columns and dbf.fields keep the same
        // order and length.
        if (f.id == TableInfo::MemoMarkId || !ColumnOf(f.type, f.length, c))
            continue;
        positions.push_back(p);
        columns.push_back(c);
        dbf.fields.push_back(
            FileDBASE::MakeDescriptor(ColumnName(info->GetFieldName(p)), c.type, c.length, c.decimals));
    }
    File out(&dbf);
    bool ok = out.create() == 0 && out.open(2, 1, 1) == 0;
    // One reading transaction: the file shows the table as it stood at one moment.
    bool reading = ok && DataBase::TM && DataBase::TM->beginsubtransaction(1) == 0;
    if (ok) {
        RecordAppender append(out);
        std::string rec;
        const long count = info->GetRecordCount();
        for (long r = 0; ok && r < count; ++r) {
            Table* row = fs->GetTable(table, r);
            // A missing row is a failure only if an error came with it; without one the export
            // ends here and counts as complete.
            if (!row) {
                DataBase::PullHostError();
                ok = !FileManager::HasError();
                break;
            }
            if (!row->isnew()) {
                // A dBASE record starts with its deletion mark, and a blank means the record is
                // live.
                rec.assign(1, ' ');
                for (size_t i = 0; i < positions.size(); ++i) {
                    const TableInfo::Field& f = info->GetField(positions[i]);
                    rec += ColumnText(f.type, row->GetRecord() + f.offset, f.length, columns[i]);
                }
                ok = append.Append(reinterpret_cast<const uint8_t*>(rec.data())) == 0;
            }
            fs->FreeTable(row);
        }
        // Flush stands on the left of && so that it runs even after a failure; the same holds for
        // close below.
        ok = append.Flush() == 0 && ok;
    }
    if (reading)
        DataBase::TM->endsubtransaction();
    ok = out.close() == 0 && ok;
    info->release();
    if (!ok) {
        // No half file stays behind; the error stays in the slot for the caller.
        std::unique_ptr<FileManagerError> error = FileManager::TakeError();
        // The error is out of the slot during the removal, so nothing that happens there can
        // replace it.
        PlatformFile::Remove(path);
        FileManager::PutError(error ? error.release()
                                    : new FileManagerError(FileManagerError::WriteFailed, "todbase failed"));
        DataBase::PushErrorToHost();
    }
}

int FromDbase(long fileset, long table, const char* path)
{
    FileManager::ClearError();
    FileSet* fs = DataBase::GetFileset(fileset);
    TableInfo* info = fs ? fs->GetTableInfo(table) : nullptr;
    if (!info || !path || !DataBase::TM) {
        if (!FileManager::HasError())
            FileManager::SetError(FileManagerError::InvalidArgument, "fromdbase needs a table and a path");
        int code = FileManager::ep->GetCode();
        DataBase::PushErrorToHost();
        return code;
    }
    info->access();
    // Bulk mode and access are ended near the bottom, so failures in between set rc and fall
    // through instead of returning.
    info->beginbulk();
    FileDBASE dbf(path);
    File in(&dbf);
    int rc = in.open(0, 1, 1);
    // Columns: their place in the record and the field each fills (-1: none).
    struct Mapped {
        long at;
        int length;
        int position;
    };
    std::vector<Mapped> mapped;
    if (rc == 0) {
        // Offsets start behind the deletion mark, and byte 16 of a descriptor is the column's
        // length. Columns of 6, 15 and 5 bytes therefore lie at 1, 7 and 22.
        long at = 1;
        for (const FileDBASE::Descriptor& d : dbf.fields) {
            std::string name = Trimmed(FileDBASE::DescriptorName(d), false);
            int position = -1;
            // The first field with a matching name wins; a column without one keeps -1 but still
            // moves the offset on.
            for (int p = 0; p < info->GetFieldCount() && position < 0; ++p)
                if (info->GetField(p).id != TableInfo::MemoMarkId && SameName(name, info->GetFieldName(p)))
                    position = p;
            mapped.push_back({at, d[16], position});
            at += d[16];
        }
    }
    TransManager* tm = DataBase::TM;
    if (rc == 0)
        rc = tm->beginsubtransaction(0);
    // Remembers that the transaction was begun, since rc may change later and only a begun one may
    // be ended or aborted.
    bool open = rc == 0;
    std::vector<char> rec(static_cast<size_t>(dbf.recordlength > 0 ? dbf.recordlength : 1));
    std::vector<char> key(size_t(info->GetPrimaryKeyLength()) + 1);
    in.setbuffer(1 << 20);
    for (long r = 0; rc == 0 && r < dbf.recordcount; ++r) {
        in[1] = r;
        in >> rec.data();
        // The read yields no code of its own, so a failure shows only in the error slot.
        if (FileManager::HasError()) {
            rc = FileManager::ep->GetCode();
            break;
        }
        // The column's text as a value of the field (numbers and dates without their blanks).
        auto text = [&](const Mapped& m) {
            std::string t(rec.data() + m.at, size_t(m.length));
            const TableInfo::Field& f = info->GetField(m.position);
            // Leading blanks may belong to a string and are kept; for other types "   42" becomes
            // "42".
            return Trimmed(t, f.type != FieldType::String);
        };
        // A scratch record that receives just the fields of index 0, from which the primary key is
        // built before the row is fetched. A key field without a column stays zero.
        std::vector<char> values(size_t(info->GetRecordLength()) + 1, 0);
        for (short id : info->GetIndexFields(0)) {
            int p = info->FindField(id);
            for (const Mapped& m : mapped)
                if (m.position == p && p >= 0) {
                    const TableInfo::Field& f = info->GetField(p);
                    std::string t = text(m);
                    DataBase::ms_transform(FieldType::String, t.c_str(), long(t.size()), f.type,
                                           values.data() + f.offset, f.length);
                }
        }
        // The buffer is reused for every record, so remains of the previous key are wiped first.
        std::fill(key.begin(), key.end(), 0);
        info->buildindexhead(0, values.data(), key.data());
        Table* row = fs->GetTable(table, static_cast<const void*>(key.data()));
        if (!row) {
            DataBase::PullHostError();
            rc = FileManager::ep ? FileManager::ep->GetCode() : FileManagerError::ReadFailed;
            break;
        }
        // Fields that have no column in the file keep what the row held when GetTable returned it.
        for (const Mapped& m : mapped) {
            if (m.position < 0)
                continue;
            const TableInfo::Field& f = info->GetField(m.position);
            std::string t = text(m);
            // Memo text goes through the row's field object; other values are converted straight
            // into the record at the field's offset.
            if (FieldType::IsMemo(f.type))
                (*row)[m.position].setmemo(t.data(), long(t.size()));
            else
                DataBase::ms_transform(FieldType::String, t.c_str(), long(t.size()), f.type,
                                       row->GetRecord() + f.offset, f.length);
        }
        rc = row->save();
        // Freed before rc is looked at, so the row is given back after a failed save too.
        fs->FreeTable(row);
        if (rc)
            DataBase::PullHostError();
    }
    if (open) {
        // All records share one transaction: a failure at any record aborts those saved before it
        // as well.
        if (rc == 0) {
            rc = tm->endsubtransaction();
            if (rc)
                DataBase::PullHostError();
        } else {
            // Taken out before the abort, so that the cause of the failure is what gets reported.
            std::unique_ptr<FileManagerError> error = FileManager::TakeError();
            tm->abortsubtransaction();
            FileManager::PutError(error ? error.release() : new FileManagerError(rc, "fromdbase failed"));
        }
    }
    in.close();
    int closing = info->endbulk();
    info->release();
    // An import error takes precedence; the code from endbulk is returned only when rc is 0.
    if (rc) {
        DataBase::PushErrorToHost();
        return rc;
    }
    FileManager::ClearError();
    return closing;
}

}   // namespace DbaseTransfer
