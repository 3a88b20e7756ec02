#pragma once
// TBed: a condition on the rows of a table, for FileSet::SelectTables.
//
// A condition compares one field with a value, or joins two conditions with AND or OR.
// Comparisons (the op of the field form):
//   0 equal           1 less or equal   2 less             3 greater
//   4 contains (text) 5 greater or equal 6 begins with (text) 7 does not begin with (text)
//   8 not equal
// Joins: 0 AND, 1 OR. A joined condition owns its two parts and deletes them.
//
// How a value meets a field: a text field (STRING, MEMO, TEXT, CALC) compares as text (a
// number value in its decimal form), byte by byte without regard to the code page; any other
// field compares as a number, the value first brought into the field's type (a text value is
// read like ms_transform reads it; an XDatum is its day number; an XTime is made into the
// field's form: minutes for TIME, its raw value otherwise). "Contains", "begins with" and
// "does not begin with" compare the text forms. A field that the table does not have makes
// the comparison false.
//
// Byte stream (for the database server; little-endian): "TB", version 1, then the node:
//   compare: u8 1, i16 field, u8 op, u8 kind, value: kind 1 i64, 2 double, 3 u16 length and
//            the bytes, 4 u32 day number, 5 i32 XTime value
//   join:    u8 2, u8 join, the left node, the right node
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class String;
class XDatum;
class XTime;
class TableInfo;

class TBed {
public:
    enum Op {
        Equal = 0,
        LessEqual = 1,
        Less = 2,
        Greater = 3,
        Contains = 4,
        GreaterEqual = 5,
        BeginsWith = 6,
        NotBeginsWith = 7,
        NotEqual = 8,
    };
    enum Join { And = 0, Or = 1 };
    enum ValueKind { Integer = 1, Real = 2, Text = 3, Date = 4, Time = 5 };

    TBed(long field, int op, long value);
    TBed(long field, int op, int value);
    TBed(long field, int op, double value);
    TBed(long field, int op, const char* value);
    TBed(long field, int op, const String& value);
    TBed(long field, int op, const XDatum& value);
    TBed(long field, int op, const XTime& value);
    TBed(TBed* left, int join, TBed* right);
    // Reads the byte stream; IsValid tells whether it was sound.
    TBed(const char* stream, long length);
    ~TBed();
    TBed(const TBed&) = delete;
    TBed& operator=(const TBed&) = delete;

    int IsValid() const { return m_valid; }
    long getstreamsize() const;
    void writestream(char* out) const;

    // Whether the row's record (the table's record layout) meets the condition. memo gives
    // the text of a memo field at a field position (may be null: memo fields are then empty).
    using MemoText = std::string (*)(void* context, int position);
    int Matches(const TableInfo& info, const uint8_t* record, MemoText memo = nullptr, void* context = nullptr) const;

    // The structure, for the selection's choice of an index.
    bool IsJoin() const { return m_isJoin; }
    int GetJoin() const { return m_join; }
    const TBed* Left() const { return m_left.get(); }
    const TBed* Right() const { return m_right.get(); }
    long GetField() const { return m_field; }
    int GetOp() const { return m_op; }
    int GetValueKind() const { return m_kind; }
    // The value as it would be stored in a field of that type and length (numbers, dates,
    // times, texts). 0 when it fits exactly, 1 when it was cut or had to be rounded.
    int EncodeValue(int type, int length, uint8_t* out) const;
    const std::string& GetText() const { return m_text; }

private:
    TBed() = default;
    static std::unique_ptr<TBed> Parse(const uint8_t*& p, const uint8_t* end, int depth);
    void Write(std::vector<uint8_t>& out) const;
    int Compare(const TableInfo& info, const uint8_t* record, MemoText memo, void* context) const;

    bool m_valid = true;
    bool m_isJoin = false;
    int m_join = And;
    std::unique_ptr<TBed> m_left, m_right;
    long m_field = 0;
    int m_op = Equal;
    int m_kind = Integer;
    int64_t m_int = 0;
    double m_real = 0;
    std::string m_text;
};
