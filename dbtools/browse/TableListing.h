#pragma once
// The text listings of the inspection library: a table's layout (ShowTableInfo) and a range
// of records of a script context's current table (list), both written through the context's
// output.
//
// Layout text:
//   Fileset 30 Table 14 Version 0
//   No.   Id    Type   Laenge  Bezeichnung
//   ---------------------------------------------------------      (57 hyphens)
//      1:    1    STRING  20     Name                              ("%4d: %4d  %8s %3d     %s")
//   ---------------------------------------------------------
//   Recordlaenge: 24
//   Primary: 1                                                     ("%d " per field id)
//   Secondary: 2                                                   (one line per index)
// Record text, per record r: 70 hyphens, r, 70 hyphens, then per field
// "%4ld | %10s | %25s |" with id, type name and name, followed by the value: 16-bit dates as
// EvalContext::getdat, 32-bit dates as getldat, times as gettime, everything else as the
// value's text. Field names are cut to the name buffers of the listings (47 characters in the
// layout, 31 in the records); values are written whole.
#include "TableLayout.h"

#include <string>

class EvalContext;

// "STRING", "CHAR", "INT", "FLOAT", "DATE" (94 and 95), "TIME", "LONG", "DOUBLE", "CALC",
// "MEMO", "TEXT" for the codes 90 to 101; the empty text for any other code.
const char* FieldTypeName(int type);

constexpr size_t LayoutNameRoom = 47;
constexpr size_t ListNameRoom = 31;

// The layout text of a table (the file set as asked for).
std::string TableInfoText(long fileset, const TableLayout& layout);

// Writes the records first .. end - 1 of the context's current table; nothing without a
// current table or when first is not below end. idle is called after every field (may be
// null).
void ListRecords(long first, long end, EvalContext& context, void (*idle)());
