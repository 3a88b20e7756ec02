/*
 * Lets a script expression read the fields of one raw record. RowTest wraps the record in a table
 * object on the stack, makes it the context's current table while the expression is evaluated, and
 * then puts the former table back. GetFieldValue finds the field by id, decodes its bytes at the
 * field's offset and returns a new expression object of the matching kind.
 */
#include "DbRecordScriptTable.h"

#include "Ausdruck.h"
#include "EvalContext.h"
#include "FieldTypes.h"
#include "FileSet.h"
#include "TableInfo.h"

#include <mutex>

// The error text is set only when null is returned, which also happens when there is no record.
Ausdruck* DbRecordScriptTable::GetFieldValue(int32_t fieldId, std::string& error)
{
    int position = m_info.FindField(short(fieldId));
    if (position < 0 || !m_record) {
        error = "The table has no field " + std::to_string(fieldId);
        return nullptr;
    }
    const TableInfo::Field& f = m_info.GetField(position);
    const char* at = m_record + f.offset;
    if (FieldType::IsMemo(f.type))
        return new AusdruckString(std::string());
    FieldValue v = FieldCodec::Decode(f.type, at, f.length);
    switch (f.type) {
    case FieldType::String: return new AusdruckString(v.s);
    case FieldType::Date16:
    case FieldType::Date32: return new AusdruckDatum(uint32_t(v.i));
    case FieldType::Float:
    case FieldType::Double: return new AusdruckDouble(v.kind == FieldValue::Real ? v.d : double(v.i));
    // Every other type becomes a 32-bit integer; a real value loses its fraction, so 2.9 gives 2.
    default: return new AusdruckLong(int32_t(v.kind == FieldValue::Real ? int64_t(v.d) : v.i));
    }
}

int DbRecordScriptTable::GetFieldCount() const
{
    return m_info.GetFieldCount();
}

// Takes a position from 0, not a field id; outside the range it returns -1 and leaves info
// untouched.
int DbRecordScriptTable::GetFieldInfo(int position, ScriptFieldInfo& info) const
{
    if (position < 0 || position >= m_info.GetFieldCount())
        return -1;
    const TableInfo::Field& f = m_info.GetField(position);
    info.id = f.id;
    info.type = f.type;
    info.length = f.length;
    const char* name = m_info.GetFieldName(position);
    info.name = name ? name : "";
    return 0;
}

namespace {
int RowTest(Ausdruck* expression, EvalContext* context, TableInfo* info, const char* record)
{
    if (!expression || !context || !info)
        return 0;
    DbRecordScriptTable row(*info, record);
    ScriptTable* before = context->GetCurrentTable();
    context->SetCurrentTable(&row);
    int result = expression->IsTrue(context);
    // The row dies with this call, so the context must not go on pointing to it.
    context->SetCurrentTable(before);
    return result;
}
}   // namespace

void DbRecordScriptTable::Install()
{
    static std::once_flag once;
    std::call_once(once, [] { FileSet::SetExpressionFilter(RowTest); });
}
