#pragma once
// String: the framework's 8-bit text with a signed 16-bit length.
//
// The buffer, when there is one, always holds at least length + 1 bytes and every byte
// behind the text is 0, so GetS() also reads as a zero-terminated text. Lengths, positions
// and counts are signed 16-bit; operations return 0 for success and -1 for failure unless
// stated otherwise. No operation throws: an allocation failure returns -1 and leaves the
// string as it was. A text cannot grow beyond 32767 characters; an operation that would
// make it longer fails with -1 and changes nothing.
//
// The text may hold 0 bytes (Length() counts them); searches and comparisons work on the
// whole length, not up to the first 0.
//
// Code pages: the class fixes none. ToWindows/FromWindows convert between the DOS form
// (German letters at 0x81, 0x84, 0x8E, 0x94, 0x99, 0x9A, 0xE1; section sign 0x15) and the
// Windows form (Windows-1252); ToUnicode turns the DOS form into UTF-16. FromUnicode
// converts into the system's 8-bit code page: on Windows the ANSI code page of the machine,
// elsewhere Windows-1252 (characters it cannot hold become '?').
#include <cstdint>

class String {
public:
    static const char Empty[1];   // one shared empty text

    String();
    String(const String& other);             // on allocation failure the copy is empty
    String(String&& other) noexcept;         // the source is left empty
    String(const char* text, short n = 0);   // as Set(text, n)
    // The string resource of that id, loaded from the module (an HINSTANCE) as wide text into
    // 999 wide characters and converted with FromUnicode. A missing resource, and every
    // resource on platforms without them, gives an empty string.
    String(unsigned resourceId, void* module);
    ~String();

    String& operator=(const String& other);   // copy; on allocation failure the string stays
    String& operator=(String&& other) noexcept;
    String& operator=(const char* text);   // Set(text, 0)
    int Assign(const String& other);       // the copy with its result: 0 or -1

    // Takes the text up to its terminator but at most n characters; n <= 0 means at most
    // 10000. No byte beyond those n characters is read. A null text gives an empty string.
    int Set(const char* text, short n = 0);

    const char* GetS() const;   // the buffer, or Empty; never null
    short Length() const { return m_len; }
    char operator[](short position) const;       // the character; 0 for a position outside the text
    int operator==(const String& other) const;   // 1 when length and all bytes agree
    int operator!=(const String& other) const { return !(*this == other); }

    // Append n times; n <= 0 fails. The source may be this string itself. A null text fails.
    int Add(const String& other, short n = 1);
    int Add(const char* text, short n = 1);
    int Add(char c);   // one character (also a 0 byte)
    // Insert n times at the position (0 .. Length()); n <= 0 or a position outside fails.
    int Ins(const String& other, short position, short n = 1);
    int Ins(const char* text, short position, short n = 1);
    // Overwrite from the position with the text n times; fails when that would run past the
    // end, when the position is negative or when n <= 0.
    int Ovr(const String& other, short position, short n = 1);
    int Ovr(const char* text, short position, short n = 1);
    // Remove n characters at the position, n clipped to the end. Fails when the position lies
    // beyond the end (or is negative) and when n is negative; a position at the end removes
    // nothing and succeeds.
    int Del(short position, short n);
    // Copy n characters from the position into the destination, clipped to the end; a negative
    // count gives an empty destination (result 0). A position outside 0 .. Length() gives an
    // empty destination and -1. The destination may be this string itself.
    int Get(String& destination, short position, short n) const;
    // n <= 0: copies the whole text and a terminator (the buffer must hold Length() + 1 bytes).
    // Else the buffer holds n bytes: at most n characters are copied and the rest of the n bytes
    // is filled with 0 (a text of exactly n characters thus gets no terminator). Returns -1 when
    // the text was longer than n (the buffer is still filled), -1 for a null buffer, else 0.
    int Out(char* buffer, short n) const;

    // Position of the first occurrence of the text at or after start, -1 when absent. A negative
    // start counts as 0; an empty or null text is never found (-1).
    short In(const char* text, short start = 0) const;
    short In(const String& other, short start = 0) const;

    void TrimRight();          // drops trailing blanks and 0 bytes
    void TrimLeft();           // drops leading blanks
    void Clear();              // length 0 (the buffer stays, zeroed)
    int SetLength(short n);    // pads with blanks or cuts; n < 0 fails
    int Abbreviate(short n);   // trims right; longer than n (n > 2): n - 2 characters and ".."
    // Buffer of exactly n + 1 bytes, common prefix kept, rest zero; a shorter n also shortens
    // the text. n < 0 fails; on allocation failure the old buffer stays.
    int Resize(short n);
    // Removes the blanks at both ends: TrimRight (trailing blanks and 0 bytes), then TrimLeft.
    // Always 0.
    int Blanks();

    // The text as a decimal integer: leading blanks are skipped, a leading '-' (or '+') and
    // blanks after it (as ZSet writes them), then the digits up to the first other character.
    // '-' negates the value of the rest. An empty text or one without digits gives 0. A value
    // beyond the range of the type is clamped to its smallest or largest value.
    int32_t ZLWrite() const;
    int64_t ZLLWrite() const;
    // The text as a floating value, read like ZLWrite: blanks, sign, blanks, then a decimal
    // number with '.' as the point and an optional exponent ("1.5", "-  2.25", "3e2"), up to the
    // first character that does not belong to it. Independent of the C locale. No number: 0.
    double ZWrite() const;
    // Decimal text of the integer (ZSet replaces, ZAdd appends); when width is above 0 and the
    // text is shorter, blanks are inserted after a leading minus sign (or at the front) up to
    // the width: ZSet(-5, 0, 4) gives "-  5".
    int ZSet(long value, short ignored = 0, short width = 0);
    int ZAdd(long value, short ignored = 0, short width = 0);
    // The same for the other integer types, so that an int argument is not ambiguous between
    // the long and the floating forms.
    int ZSet(int value, short ignored = 0, short width = 0)
    {
        return ZSet(static_cast<long long>(value), ignored, width);
    }
    int ZAdd(int value, short ignored = 0, short width = 0)
    {
        return ZAdd(static_cast<long long>(value), ignored, width);
    }
    int ZSet(unsigned value, short ignored = 0, short width = 0)
    {
        return ZSet(static_cast<long long>(value), ignored, width);
    }
    int ZAdd(unsigned value, short ignored = 0, short width = 0)
    {
        return ZAdd(static_cast<long long>(value), ignored, width);
    }
    int ZSet(long long value, short ignored = 0, short width = 0);
    int ZAdd(long long value, short ignored = 0, short width = 0);
    int ZSet(unsigned long value, short ignored = 0, short width = 0);
    int ZAdd(unsigned long value, short ignored = 0, short width = 0);
    int ZSet(unsigned long long value, short ignored = 0, short width = 0);
    int ZAdd(unsigned long long value, short ignored = 0, short width = 0);
    // Decimal text of the value with `digits` digits behind the point (none and no point for 0;
    // a negative count counts as 0, more than 100 fails), rounded; a value below 1 gets a single
    // 0 before the point; a negative value gets a minus sign in front; then blanks are inserted
    // after the sign (or at the front) up to the width. NaN and infinities fail.
    int ZSet(double value, short digits, short width);
    int ZAdd(double value, short digits, short width);

    void ToWindows();     // DOS code page to Windows code page, in place
    void FromWindows();   // Windows code page to DOS code page, in place
    // Writes Length() + 1 UTF-16 units, the last one 0 (DOS code page; see the table in the
    // implementation). A null destination writes nothing.
    void ToUnicode(char16_t* destination) const;
    // Counts the text up to its 0 unit and converts it into the system's 8-bit code page.
    // -1 (string unchanged) for a null text or a result longer than 32767 characters.
    int FromUnicode(const char16_t* text);

private:
    // Replaces `removeCount` characters at `position` by `times` copies of src[0 .. srcLen).
    // All checks of position and counts are the caller's; this checks the total length.
    int Splice(int position, int removeCount, const char* src, int srcLen, int times);
    void SetEnd(int newLength);   // shortens the text to newLength and zeroes what follows

    char* m_buf = nullptr;
    short m_len = 0;
    int32_t m_size = 0;   // bytes allocated for m_buf (up to 32768)
};
