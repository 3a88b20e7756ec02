/*
 * Builds the plain-text listings of a table's layout and of its records. TableInfoText returns the
 * layout as one string, while ListRecords writes to the context's output field by field as it
 * reads. Both take type names from FieldTypeName and set their columns with Format, and ValueText
 * writes numbers as dates or times where the field's type asks for it.
 */
#include "TableListing.h"

#include "Ausdruck.h"
#include "EvalContext.h"
#include "ScriptTable.h"

#include <cstdarg>
#include <cstdio>
#include <memory>

namespace {

const char* const Hyphens57 = "---------------------------------------------------------\n";
const char* const Hyphens70 = "----------------------------------------------------------------------\n";

// printf into a string of any length.
std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so the second pass needs its own copy, made before that
    // call.
    va_copy(again, args);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string out;
    if (n < 0) {
        va_end(again);
        return out;
    }
    // The returned length leaves out the terminating null: 255 characters still fit into small,
    // 256 need the second pass.
    if (size_t(n) < sizeof small) {
        out.assign(small, size_t(n));
    } else {
        // One place more for the terminating null, which the last resize takes off again.
        out.resize(size_t(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, again);
        out.resize(size_t(n));
    }
    va_end(again);
    return out;
}

std::string Cut(const std::string& text, size_t room)
{
    return text.size() > room ? text.substr(0, room) : text;
}

std::string KeyLine(const char* label, const std::vector<int16_t>& ids)
{
    std::string line = label;
    for (int16_t id : ids)
        line += Format("%d ", int(id));
    return line + "\n";
}

// The kind of the value decides whether there is a number, then the field's type decides how it is
// written. A Long in a field of type 94 goes through getdat, while the same Long in a field of
// type 97 keeps its own text. A Double loses its fraction only for types 94 to 96, since the
// default case writes the value itself.
std::string ValueText(int type, const Ausdruck& value)
{
    long number = 0;
    switch (value.GetKind()) {
    case AusdruckKind::Long: number = static_cast<const AusdruckLong&>(value).GetValue(); break;
    case AusdruckKind::Datum: number = long(static_cast<const AusdruckDatum&>(value).GetValue()); break;
    case AusdruckKind::Double: number = long(static_cast<const AusdruckDouble&>(value).GetValue()); break;
    default: return value.GetValueText();
    }
    switch (type) {
    case 94: return EvalContext::getdat(number);
    case 95: return EvalContext::getldat(number);
    case 96: return EvalContext::gettime(number);
    default: return value.GetValueText();
    }
}

}   // namespace

const char* FieldTypeName(int type)
{
    static const char* const names[] = {"STRING", "CHAR", "INT",    "FLOAT", "DATE", "DATE",
                                        "TIME",   "LONG", "DOUBLE", "CALC",  "MEMO", "TEXT"};
    // The check guards the array index: 92 gives names[2], "INT", while 89 or 102 would lie
    // outside the twelve entries.
    if (type < 90 || type > 101)
        return "";
    return names[type - 90];
}

std::string TableInfoText(long fileset, const TableLayout& layout)
{
    std::string text = Format("Fileset %d Table %ld Version %d\n", int(fileset), layout.table, layout.version);
    text += "No.   Id    Type   Laenge  Bezeichnung\n";
    text += Hyphens57;
    for (size_t i = 0; i < layout.fields.size(); ++i) {
        const LayoutField& f = layout.fields[i];
        text += Format("%4d: %4d  %8s %3d     %s\n", int(i + 1), int(f.id), FieldTypeName(f.type), int(f.length),
                       Cut(f.name, LayoutNameRoom).c_str());
    }
    text += Hyphens57;
    text += Format("Recordlaenge: %d\n", int(layout.recordLength));
    text += KeyLine("Primary: ", layout.primary);
    for (const auto& index : layout.secondary)
        text += KeyLine("Secondary: ", index);
    return text;
}

void ListRecords(long first, long end, EvalContext& context, void (*idle)())
{
    ScriptTable* table = context.GetCurrentTable();
    if (!table)
        return;
    int count = table->GetFieldCount();
    for (long r = first; r < end; ++r) {
        context.Output(Hyphens70);
        context.Output(Format("%ld\n", r));
        context.Output(Hyphens70);
        for (int i = 0; i < count; ++i) {
            ScriptFieldInfo info;
            // A field without info is left out whole: it gets no line and no idle call.
            if (table->GetFieldInfo(i, info) != 0)
                continue;
            std::string line = Format("%4ld | %10s | %25s |", long(info.id), FieldTypeName(info.type),
                                      Cut(info.name, ListNameRoom).c_str());
            std::string error;
            // The value handed back has to be deleted here, which the unique_ptr does. Without a
            // value the line still appears and ends after the last bar.
            std::unique_ptr<Ausdruck> value(table->GetRecordFieldValue(r, info.id, error));
            if (value)
                line += ValueText(info.type, *value);
            line += "\n";
            context.Output(line);
            if (idle)
                idle();
        }
    }
}
