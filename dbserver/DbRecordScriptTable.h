#pragma once
// DbRecordScriptTable: one record of a table as the script engine's current table, so that a
// selection by expression (the protocol's "select (aus)") can test each row: #n and field(n)
// read the field with id n of the row. Numbers come as numbers, texts as texts, dates as
// dates, times as the number of minutes since midnight plus one; values of any length (memo,
// text, calculated fields) read as the empty text, since a row test sees only the record.
//
// Install puts the row test into the file sets (FileSet::SetExpressionFilter) once per
// process: the expression is evaluated in the caller's context with the row as its table.
#include "ScriptTable.h"

class TableInfo;

class DbRecordScriptTable : public ScriptTable {
public:
    DbRecordScriptTable(const TableInfo& info, const char* record) : m_info(info), m_record(record) {}

    Ausdruck* GetFieldValue(int32_t fieldId, std::string& error) override;
    int GetFieldCount() const override;
    int GetFieldInfo(int position, ScriptFieldInfo& info) const override;

    static void Install();

private:
    const TableInfo& m_info;
    const char* m_record;
};
