// ContentLine: one parsed content line (see ContentLine.h).
#include "ContentLine.h"

#include <cstring>
#include <new>

#include "TextCharset.h"
#include "ThreadFreeList.h"

namespace {

// Keeps a line's value in one growing byte buffer and its parameters in slots that outlive a
// single use, and passes whole lines through a pool of the thread. NewContentLine takes a line
// from the pool or makes one, the reader fills it, and when its ContentLinePtr lets go,
// ContentLineRecycler resets it and gives it back or frees it. The methods that change the value
// keep m_length below m_capacity and a 0 byte at m_value[m_length].
constexpr uint32_t kInitialCapacity = 100;
constexpr uint32_t kMinimumGrowth = 200;

// Changes only A to Z, independent of the locale; bytes above 127 stay as they are.
char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}   // namespace

// The first text is bounded by its length alone, while the second must end in a 0 byte.
int EqualsNoCase(const char* a, size_t aLength, const char* b)
{
    size_t bLength = std::strlen(b);
    if (aLength != bLength)
        return 0;
    for (size_t i = 0; i < aLength; ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return 0;
    return 1;
}

ContentLine::ContentLine() : m_value(new char[kInitialCapacity]), m_capacity(kInitialCapacity)
{
    m_value[0] = 0;
}

ContentLine::~ContentLine()
{
    delete[] m_value;
}

void ContentLine::Grow(uint32_t count)
{
    // Room for the count, the terminator and at least 200 more bytes, or half the capacity.
    uint64_t want = uint64_t(m_length) + count + 1;
    // The sums are 64-bit so that they can't wrap. With capacity 100 and count 1 this gives 301
    // against 150 from the half rule; with capacity 1000 it is 1201 against 1500, so the half rule
    // wins.
    uint64_t grown = uint64_t(m_capacity) + count + kMinimumGrowth;
    uint64_t half = uint64_t(m_capacity) + m_capacity / 2;
    uint64_t capacity = grown > half ? grown : half;
    if (capacity < want)
        capacity = want;
    // The capacity field has 32 bits. Throwing here, before the old buffer is touched, leaves the
    // line intact.
    if (capacity > 0xFFFFFFFFull)
        throw std::bad_alloc();
    char* buffer = new char[static_cast<size_t>(capacity)];
    std::memcpy(buffer, m_value, m_length + 1);
    delete[] m_value;
    m_value = buffer;
    m_capacity = static_cast<uint32_t>(capacity);
}

void ContentLine::AppendBytes(const char* bytes, uint32_t count)
{
    if (count == 0)
        return;
    // The 1 is for the terminator: with capacity 100, a length of 98 takes one more byte in place,
    // a length of 99 has to grow.
    if (uint64_t(m_length) + count + 1 > m_capacity)
        Grow(count);
    std::memmove(m_value + m_length, bytes, count);
    m_length += count;
    m_value[m_length] = 0;
}

void ContentLine::PrependValue(const char* text)
{
    uint32_t count = static_cast<uint32_t>(std::strlen(text));
    if (count == 0)
        return;
    if (uint64_t(m_length) + count + 1 > m_capacity)
        Grow(count);
    // The value moves back together with its terminator before the text is copied over the front,
    // so no new terminator is needed.
    std::memmove(m_value + count, m_value, m_length + 1);
    std::memcpy(m_value, text, count);
    m_length += count;
}

void ContentLine::ClearValue()
{
    m_length = 0;
    m_value[0] = 0;
}

void ContentLine::Reset()
{
    name.Clear();
    error.Clear();
    // Pairs are kept for their buffers, unless there are many or a text was long: a pooled line
    // holds little memory.
    constexpr size_t MostKeptParameters = 8;
    constexpr int LongestKeptText = 256;
    // The size counts the pairs kept from earlier uses too, not just those of the current line.
    if (m_parameters.size() > MostKeptParameters) {
        m_parameters.clear();
    } else {
        for (std::pair<String, String>& p : m_parameters) {
            if (p.first.Length() > LongestKeptText)
                p.first = String();
            if (p.second.Length() > LongestKeptText)
                p.second = String();
        }
    }
    m_parameterCount = 0;
    ClearValue();
}

namespace {

// Compared with the capacity, not the length, since the buffer is what a pooled line would hold on
// to.
constexpr uint32_t LargestPooledValue = 64 * 1024;

ThreadFreeList<ContentLine>& ThisThreadsLines()
{
    static ThreadFreeList<ContentLine> lines(256);
    return lines;
}

}   // namespace

void ContentLineRecycler::operator()(ContentLine* line) const
{
    // Ownership is taken first, so each early return frees the line.
    std::unique_ptr<ContentLine> owned(line);
    if (!line || line->GetValueCapacity() > LargestPooledValue || !ThisThreadsLines().HasRoom())
        return;
    line->Reset();
    ThisThreadsLines().Give(std::move(owned));
}

ContentLinePtr NewContentLine()
{
    std::unique_ptr<ContentLine> kept = ThisThreadsLines().Take();
    // The released line gets the recycling deleter, so it comes back to a pool later. It needs no
    // clearing here because it was reset before it was given.
    return ContentLinePtr(kept ? kept.release() : new ContentLine());
}

void ContentLine::ConvertUtf8Value()
{
    // Works in the same buffer without growing it, which relies on the result being no longer than
    // the input. "Grüße" shrinks from 7 bytes to 5, so length and terminator are set anew.
    m_length = static_cast<uint32_t>(Utf8ToWindows1252(m_value, m_length));
    m_value[m_length] = 0;
}

int ContentLine::ValueIs(const char* text) const
{
    size_t n = std::strlen(text);
    // The length is compared first, so a value with a 0 byte inside never equals a text.
    return n == m_length && std::memcmp(m_value, text, n) == 0;
}

int ContentLine::NameIs(const char* text) const
{
    size_t n = std::strlen(text);
    return n == size_t(name.Length()) && std::memcmp(name.GetS(), text, n) == 0;
}

String ContentLine::GetValueString() const
{
    size_t n = std::strlen(m_value);
    if (n > 32767)
        n = 32767;
    String s;
    // The length is passed as a short, hence the limit of 32767. An empty value passes 1, which
    // covers just its terminating 0 byte.
    s.Set(m_value, static_cast<short>(n == 0 ? 1 : n));
    return s;
}

const String* ContentLine::FindParameter(const char* parameterName) const
{
    // Stops at m_parameterCount, because the pairs behind it may hold texts of an earlier line.
    for (size_t i = 0; i < m_parameterCount; ++i) {
        const std::pair<String, String>& p = m_parameters[i];
        if (EqualsNoCase(p.first.GetS(), size_t(p.first.Length()), parameterName))
            return &p.second;
    }
    return nullptr;
}

// A missing parameter and an empty one look alike here; FindParameter tells them apart.
String ContentLine::GetParameter(const char* parameterName) const
{
    const String* value = FindParameter(parameterName);
    return value ? *value : String();
}

int ContentLine::ParameterIs(const char* parameterName, const char* value) const
{
    const String* found = FindParameter(parameterName);
    return found && EqualsNoCase(found->GetS(), size_t(found->Length()), value);
}

std::pair<String, String>& ContentLine::AddParameter()
{
    // Adds a pair only when no kept one is free. Growing the vector can move the pairs, so
    // references and pointers from earlier calls must not be used after this one.
    if (m_parameterCount == m_parameters.size())
        m_parameters.emplace_back();
    std::pair<String, String>& slot = m_parameters[m_parameterCount++];
    slot.first.Clear();
    slot.second.Clear();
    return slot;
}
