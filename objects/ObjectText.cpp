/*
 * Splits a text over two fixed buffers, joins them again for reading, comparing and line counting,
 * and moves each part to and from the object stream. Set and ReadPart both store through CopyPart,
 * so a stored length always matches the characters before the terminator, and the other methods
 * rely on these lengths.
 */
#include "ObjectText.h"

#include <cstring>

#include "KalStreamReader.h"
#include "KalStreamWriter.h"

namespace {

// Copies at most n bytes of text into part, stopping at a 0 byte; returns the length kept.
uint8_t CopyPart(char* part, const char* text, int n)
{
    const char* end = n > 0 ? static_cast<const char*>(std::memchr(text, 0, static_cast<size_t>(n))) : nullptr;
    const int length = n <= 0 ? 0 : end ? static_cast<int>(end - text) : n;
    if (length > 0)
        std::memcpy(part, text, static_cast<size_t>(length));
    // The part needs n + 1 bytes: with n at most 100, the terminator lands at index 100 at the
    // latest.
    part[length] = 0;
    return static_cast<uint8_t>(length);
}

}   // namespace

void ObjectText::Clear()
{
    m_part1[0] = 0;
    m_part2[0] = 0;
    m_len1 = 0;
    m_len2 = 0;
}

String ObjectText::Get() const
{
    char whole[2 * PartLength + 1];
    std::memcpy(whole, m_part1, m_len1);
    std::memcpy(whole + m_len1, m_part2, m_len2);
    const int length = m_len1 + m_len2;
    whole[length] = 0;
    if (length == 0)
        return String();
    return String(whole, static_cast<short>(length));
}

int ObjectText::GetNumberOfLines() const
{
    char whole[2 * PartLength];
    std::memcpy(whole, m_part1, m_len1);
    std::memcpy(whole + m_len1, m_part2, m_len2);
    const int length = m_len1 + m_len2;
    int lines = 1;
    int pending = 0;   // a break seen with no text behind it yet
    for (int i = 0; i < length; ++i) {
        const char c = whole[i];
        if (c == '\r' || c == '\n') {
            // A CR LF pair is one break, so its LF is skipped.
            if (c == '\r' && i + 1 < length && whole[i + 1] == '\n')
                ++i;
            ++pending;
            continue;
        }
        // Breaks count only once text follows: "a", LF, LF, "b" gives 3 lines, but "a", LF, LF
        // gives 1.
        lines += pending;
        pending = 0;
    }
    return lines;
}

void ObjectText::Set(const String& text)
{
    Set(text.GetS(), text.Length());
}

void ObjectText::Set(const char* text, int length)
{
    if (text == nullptr || length <= 0) {
        Clear();
        return;
    }
    if (length <= PartLength) {
        m_len1 = CopyPart(m_part1, text, length);
        m_part2[0] = 0;
        m_len2 = 0;
        return;
    }
    m_len1 = CopyPart(m_part1, text, PartLength);
    const int rest = length - PartLength;
    // For 250 characters the rest is 150, cut to 100. Part 2 starts at character 100 even when a 0
    // byte ended part 1 early.
    m_len2 = CopyPart(m_part2, text + PartLength, rest < PartLength ? rest : PartLength);
}

int ObjectText::SameText(const ObjectText& other) const
{
    // The parts are not compared one by one, since a stream may divide a text differently: "ab" +
    // "c" equals "a" + "bc".
    if (Length() != other.Length())
        return 0;
    // Compare the concatenations without building them.
    char a[2 * PartLength];
    char b[2 * PartLength];
    std::memcpy(a, m_part1, m_len1);
    std::memcpy(a + m_len1, m_part2, m_len2);
    std::memcpy(b, other.m_part1, other.m_len1);
    std::memcpy(b + other.m_len1, other.m_part2, other.m_len2);
    return std::memcmp(a, b, static_cast<size_t>(Length())) == 0;
}

void ObjectText::FillPart1(KalStreamWriter& writer) const
{
    writer.Text(m_part1, m_len1);
}

void ObjectText::FillPart2(KalStreamWriter& writer) const
{
    writer.Text(m_part2, m_len2);
}

bool ObjectText::ReadPart(KalStreamReader& reader, char* part, uint8_t& length)
{
    const int32_t n = reader.Int32();
    if (reader.Failed() || n < 0 || n > PartLength || !reader.Has(n)) {
        reader.Fail();
        return false;
    }
    const char* characters = reinterpret_cast<const char*>(reader.Position());
    // All n bytes are consumed even when a 0 byte shortens the stored part, so the next field is
    // still found.
    reader.Skip(n);
    length = CopyPart(part, characters, n);
    return true;
}
