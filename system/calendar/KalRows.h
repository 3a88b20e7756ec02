#pragma once
// Small helpers of the engine's table work: a row that is given back on every path, a
// selection that deletes itself, a sub-transaction that is ended on every path, and typed
// field access. Internal to the calendar engine.
#include "DataBase.h"
#include "FileSet.h"
#include "Select.h"
#include "String.h"
#include "TBed.h"
#include "Table.h"
#include "TableInfo.h"
#include "TableZugriff.h"
#include "TransManager.h"
#include "XDatum.h"
#include "XTime.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KalRow {
public:
    KalRow() = default;
    KalRow(FileSet* fs, Table* row) : m_fs(fs), m_row(row) {}
    KalRow(KalRow&& o) noexcept : m_fs(o.m_fs), m_row(o.m_row) { o.m_row = nullptr; }
    KalRow& operator=(KalRow&& o) noexcept
    {
        if (this != &o) {
            Free();
            m_fs = o.m_fs;
            m_row = o.m_row;
            o.m_row = nullptr;
        }
        return *this;
    }
    KalRow(const KalRow&) = delete;
    KalRow& operator=(const KalRow&) = delete;
    ~KalRow() { Free(); }

    // The row of a primary key (a new row carrying the key when there is none).
    static KalRow ByKey(FileSet* fs, long table, const void* key) { return KalRow(fs, fs->GetTable(table, key)); }
    // A new row carrying the key, not looked up: for a caller that found, in the transaction
    // it still holds, that the table has no row of that key.
    static KalRow New(FileSet* fs, long table, const void* key) { return KalRow(fs, fs->NewTable(table, key)); }

    explicit operator bool() const { return m_row != nullptr; }
    Table* Get() const { return m_row; }
    int IsNew() const { return m_row ? m_row->isnew() : 1; }

    int32_t Long(short field) const
    {
        int v = 0;
        (*m_row)(field) >> v;
        return int32_t(v);
    }
    XDatum Date(short field) const
    {
        XDatum d;
        d.SetValue(uint32_t(Long(field)));
        return d;
    }
    XTime Time(short field) const
    {
        XTime t;
        t.SetValue(Long(field));
        return t;
    }
    std::string Text(short field) const
    {
        std::string s;
        (*m_row)(field) >> s;
        return s;
    }
    void Set(short field, int32_t v) { m_row->SetInteger(field, long(v)); }
    void SetDate(short field, XDatum d) { Set(field, int32_t(d.GetValue())); }
    void SetTime(short field, XTime t) { Set(field, t.GetValue()); }
    void SetText(short field, const std::string& s) { (*m_row)(field) << s; }
    int SetMemo(short field, const std::string& s) { return (*m_row)(field).setmemo(s.data(), long(s.size())); }

    int Save() { return m_row->save(); }
    // Deletes the row (nothing to do for a row that is not stored).
    int Delete()
    {
        if (m_row->isnew())
            return 0;
        m_row->makeempty();
        return m_row->save();
    }

private:
    void Free()
    {
        if (m_row && m_fs)
            m_fs->FreeTable(m_row);
        m_row = nullptr;
    }
    FileSet* m_fs = nullptr;
    Table* m_row = nullptr;
};

// Asks the store ahead for the rows of these primary keys (each as KalRow::ByKey takes it) of
// the table, for the calling thread's reading sub-transaction: a store reached over the network
// then sends them in a few round trips. What ByKey answers stays the same.
inline void KalPrefetchKeys(FileSet* fs, long table, const std::vector<const char*>& keys)
{
    if (!fs || keys.empty() || !DataBase::TM)
        return;
    if (TableInfo* info = fs->GetTableInfo(table))
        DataBase::TM->prefetchprim(info, keys);
}

class KalSelect {
public:
    // Selects the rows of the condition (null: every row); the condition stays the caller's.
    KalSelect(FileSet* fs, long table, TBed* condition) : m_fs(fs), m_sel(fs->SelectTables(table, condition)) {}
    explicit operator bool() const { return m_sel != nullptr; }
    long Count() const { return m_sel ? m_sel->GetCount() : 0; }
    KalRow Row(long i) const { return KalRow(m_fs, m_sel->GetTable(i)); }
    // Asks the store ahead for the rows from .. to - 1 (as KalPrefetchKeys).
    void Prefetch(long from, long to) const
    {
        TableInfo* info = m_sel ? m_sel->GetTableInfo() : nullptr;
        if (!info || !DataBase::TM || info->GetDataFileNumber() < 0)
            return;
        std::vector<int32_t> records;
        for (long i = std::max(0L, from); i < to && i < Count(); ++i)
            records.push_back(int32_t(m_sel->GetRecordNumber(i)));
        DataBase::TM->prefetchrecords(int(m_fs->GetNumber()), int32_t(info->GetDataFileNumber()), records);
    }

private:
    FileSet* m_fs;
    std::unique_ptr<Select> m_sel;
};

// A sub-transaction of the calling thread, ended on every path: Commit ends it normally; the
// destructor of one not committed drops its work (only the outermost one drops anything; a
// nested one counts down and leaves its work to the caller's sub-transaction).
class KalTransaction {
public:
    explicit KalTransaction(int kind) { m_rc = DataBase::beginsubtransaction(kind); }
    ~KalTransaction()
    {
        if (m_rc == 0 && !m_done && DataBase::TM)
            DataBase::TM->abortsubtransaction();
    }
    KalTransaction(const KalTransaction&) = delete;
    KalTransaction& operator=(const KalTransaction&) = delete;
    int Begun() const { return m_rc; }
    int Commit()
    {
        if (m_rc != 0 || m_done)
            return m_rc;
        m_done = true;
        return DataBase::endsubtransaction();
    }

private:
    int m_rc = 0;
    bool m_done = false;
};

// The code of the error in the slot, or fallback when the slot is empty.
int KalErrorCode(int fallback);
// Sets the error and returns its code.
int KalFail(int code, const std::string& text);
