/*
 * Gives scripts typed values from a table by fetching a row, converting one field to the matching
 * expression object and giving the row back before returning. The layout read at construction
 * answers questions about fields, while values are looked up by field id in the table description.
 * The current record number is only remembered, so each read fetches its row anew.
 */
#include "StoreScriptTable.h"

#include "StoreBrowseRecords.h"

#include "Ausdruck.h"
#include "FieldTypes.h"
#include "FileManager.h"
#include "FileSet.h"
#include "Table.h"
#include "TableInfo.h"
#include "TableZugriff.h"

StoreScriptTable::StoreScriptTable(FileSet* fs, long table) : m_fs(fs), m_table(table)
{
    if (m_fs && ReadTableLayout(m_fs, table, m_layout))
        m_info = m_fs->GetTableInfo(table);
    FileManager::ClearError();
}

int StoreScriptTable::GetFieldInfo(int position, ScriptFieldInfo& info) const
{
    if (position < 0 || size_t(position) >= m_layout.fields.size())
        return -1;
    const LayoutField& f = m_layout.fields[size_t(position)];
    info.id = f.id;
    info.type = f.type;
    info.length = f.length;
    info.name = f.name;
    return 0;
}

Ausdruck* StoreScriptTable::GetFieldValue(int32_t fieldId, std::string& error)
{
    return GetRecordFieldValue(m_current, fieldId, error);
}

Ausdruck* StoreScriptTable::GetRecordFieldValue(long record, int32_t fieldId, std::string& error)
{
    int position = m_info ? m_info->FindField(short(fieldId)) : -1;
    if (position < 0) {
        error = "The table has no field " + std::to_string(fieldId);
        return nullptr;
    }
    Table* row = m_fs->GetTable(m_table, record);
    // A record past the end and a deleted one end alike, but a deleted one still came with a row
    // that must be given back here.
    if (!row || row->isnew()) {
        if (row)
            m_fs->FreeTable(row);
        FileManager::ClearError();
        error = "The table has no record " + std::to_string(record);
        return nullptr;
    }
    TableZugriff field = (*row)[position];
    Ausdruck* value = nullptr;
    // The field's type picks the C++ type to read into and the object to build; types not named
    // here, times and whole numbers among them, are read as long.
    switch (field.GetType()) {
    case FieldType::String:
    case FieldType::Calc:
    case FieldType::Memo:
    case FieldType::Text: {
        std::string text;
        field >> text;
        value = new AusdruckString(text);
        break;
    }
    case FieldType::Date16:
    case FieldType::Date32: {
        long day = 0;
        field >> day;
        value = new AusdruckDatum(uint32_t(day));
        break;
    }
    case FieldType::Float:
    case FieldType::Double: {
        double number = 0;
        field >> number;
        value = new AusdruckDouble(number);
        break;
    }
    default: {
        long number = 0;
        field >> number;
        value = new AusdruckLong(int32_t(number));
        break;
    }
    }
    // Only now may the row go, because field reads from it; the new value was built from local
    // copies.
    m_fs->FreeTable(row);
    return value;
}
