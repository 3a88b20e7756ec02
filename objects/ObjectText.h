#pragma once
// ObjectText: the text of an appointment, event or task, kept as two parts of at most 100
// characters each (101 bytes with the terminator), so at most 200 characters in all.
//
// Set: a text of up to 100 characters goes to part 1 and part 2 becomes empty; a longer one is
// split, characters 0 to 99 to part 1 and 100 to 199 to part 2; anything beyond 200 characters
// is dropped. Get gives part 1 followed by part 2. Each part is a zero-terminated text: a 0 byte
// inside the given text ends that part.
//
// In the stream each part is an int32 length (0 to 100) and its characters.
#include <cstdint>

#include "String.h"

class KalStreamReader;
class KalStreamWriter;

class ObjectText {
public:
    static constexpr int PartLength = 100;

    ObjectText() { Clear(); }

    String Get() const;
    void Set(const String& text);
    void Set(const char* text, int length);
    void Clear();

    const char* Part1() const { return m_part1; }
    const char* Part2() const { return m_part2; }
    int Length1() const { return m_len1; }
    int Length2() const { return m_len2; }
    int Length() const { return m_len1 + m_len2; }

    // 1 when the two whole texts (part 1 followed by part 2) are equal.
    int SameText(const ObjectText& other) const;

    // The lines of the whole text as a printout sets them: one, plus one for each line break
    // that has text behind it. A line break is CR LF, a lone LF or a lone CR (the breaks the
    // printing's DrawTextA breaks at), also where it spans the two parts; breaks at the end of
    // the text begin no further line. An empty text has one line. Long lines are not wrapped.
    int GetNumberOfLines() const;

    // Stream: both parts, each as its length and characters.
    int64_t StreamSize() const { return 8 + int64_t(m_len1) + m_len2; }
    void FillPart1(KalStreamWriter& writer) const;
    void FillPart2(KalStreamWriter& writer) const;
    // Reads one part: its length must lie in 0..100 and its characters must be there.
    bool ReadPart1(KalStreamReader& reader) { return ReadPart(reader, m_part1, m_len1); }
    bool ReadPart2(KalStreamReader& reader) { return ReadPart(reader, m_part2, m_len2); }

private:
    static bool ReadPart(KalStreamReader& reader, char* part, uint8_t& length);

    char m_part1[PartLength + 1];
    char m_part2[PartLength + 1];
    uint8_t m_len1;
    uint8_t m_len2;
};
