#pragma once
// StoreScriptTable: a table of a file set as the current table of a script context, read by
// record number, so that the record listing (list) and #n work on it in the command window.
// Values: texts (and memo, text and calculated fields) as texts, dates as dates, FLOAT and
// DOUBLE as numbers with a fraction, times as their stored value (minutes after midnight plus
// one, as EvalContext::gettime reads it), the other numbers as numbers. A deleted record or
// one beyond the end gives no value and a reason. #n reads the current record (0 at first).
#include "ScriptTable.h"

#include "TableLayout.h"

class FileSet;
class TableInfo;

class StoreScriptTable : public ScriptTable {
public:
    StoreScriptTable(FileSet* fs, long table);
    bool IsValid() const { return m_info != nullptr; }
    void SetCurrentRecord(long record) { m_current = record; }

    Ausdruck* GetFieldValue(int32_t fieldId, std::string& error) override;
    Ausdruck* GetRecordFieldValue(long record, int32_t fieldId, std::string& error) override;
    int GetFieldCount() const override { return int(m_layout.fields.size()); }
    int GetFieldInfo(int position, ScriptFieldInfo& info) const override;

private:
    FileSet* m_fs;
    long m_table;
    TableInfo* m_info = nullptr;
    TableLayout m_layout;
    long m_current = 0;
};
