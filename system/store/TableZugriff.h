#pragma once
// TableZugriff: access to one field of a row (Table::operator() by field id, operator[] by
// position). >> reads the field into a value, << writes a value into the field, converting
// between the value's kind and the field's type as DataBase::ms_transform does: numbers to
// and from text, XDatum as a day number (its text "DD.MM.YYYY" in a text field), XTime into
// a TIME field as its minute (seconds are dropped), into a LONG field as its raw value, and
// as "HH:MM" in a text field. A field that the table does not have reads as 0 or empty and
// takes nothing; the error slot then says why.
//
// >> into a char buffer copies at most the field's length and a terminating 0, so the buffer
// must hold length + 1 bytes; use the overload with a size when it may not.
#include <string>

class Table;
class String;
class XDatum;
class XTime;

class TableZugriff {
public:
    TableZugriff(Table* row, int position) : m_row(row), m_position(position) {}

    TableZugriff& operator>>(long& value);
    TableZugriff& operator>>(int& value);
    TableZugriff& operator>>(short& value);
    TableZugriff& operator>>(unsigned char& value);
    TableZugriff& operator>>(double& value);
    TableZugriff& operator>>(float& value);
    TableZugriff& operator>>(String& value);
    TableZugriff& operator>>(std::string& value);
    TableZugriff& operator>>(XDatum& value);
    TableZugriff& operator>>(XTime& value);
    TableZugriff& operator>>(char* buffer);
    int get(char* buffer, int size);

    TableZugriff& operator<<(long value);
    TableZugriff& operator<<(int value);
    TableZugriff& operator<<(short value);
    TableZugriff& operator<<(double value);
    TableZugriff& operator<<(const char* value);
    TableZugriff& operator<<(const String& value);
    TableZugriff& operator<<(const std::string& value);
    TableZugriff& operator<<(const XDatum& value);
    TableZugriff& operator<<(const XTime& value);

    // The value of a memo field (types 99 to 101), any length. 0 or an error code.
    int setmemo(const char* data, long length);
    int getmemo(const char*& data, long& length);

    int IsValid() const;
    int GetType() const;
    int GetLength() const;
    int GetPosition() const { return m_position; }

private:
    bool Check() const;
    std::string Text();
    int SetText(const std::string& text);
    int64_t Integer();
    int SetInteger(int64_t value);
    Table* m_row;
    int m_position;
};
