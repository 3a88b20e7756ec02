#pragma once
// ScriptTable: the current table of a script context, as the data store offers it.
//
// Expressions read fields of the table's current record by number (#2, or field(2) in the
// grammar; AusdruckNumId in code); a selection by expression sets the row it tests as the
// current record and evaluates the expression in the context. The record listing of the
// inspection library reads whole records by number and the field layout.
//
// The engine does not know the store: the store (or a test) implements this interface and
// hands it to EvalContext::SetCurrentTable.
#include <cstdint>
#include <string>

class Ausdruck;

struct ScriptFieldInfo {
    int32_t id = -1;    // field number
    int16_t type = 0;   // field type code (90 .. 101)
    int32_t length = 0;
    std::string name;
};

class ScriptTable {
public:
    virtual ~ScriptTable() = default;
    // The value of field `fieldId` in the current record as a new value the caller deletes,
    // or null with a one-line reason (no such field, no current record).
    virtual Ausdruck* GetFieldValue(int32_t fieldId, std::string& error) = 0;
    // The same for record number `record`; the default has no records by number.
    virtual Ausdruck* GetRecordFieldValue(long record, int32_t fieldId, std::string& error)
    {
        error = "The table cannot be read by record number";
        return nullptr;
    }
    // The layout: number of fields and each field by position; the defaults have none.
    virtual int GetFieldCount() const { return 0; }
    virtual int GetFieldInfo(int position, ScriptFieldInfo& info) const { return -1; }
};
