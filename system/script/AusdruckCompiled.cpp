// The compiled byte form of an expression, encoder beside decoder: Ausdruck::Compile and every
// node's CompileTo write it, Ausdruck::ReCompile reads it back. The form is stored and sent
// (the database server's selections by expression, compiled scripts): never change a tag.
//
//   u8 version (1), then the root node; a node is a tag and its fields, little-endian:
//   1 long i32 | 2 double 8 bytes | 3 text u16 symbol | 4 date i32 day | 5 empty | 6 field i32 id
//   7 variable u16 symbol | 8 index u16 symbol, node | 9 operator u8 code, node [, node]
//   10 function u16 symbol, u8 count (at most 64), count nodes
// Symbols are numbers into the CompileSymbolList that travels with the bytes.
#include "Ausdruck.h"

#include "CompileSymbolList.h"
#include "EvalContext.h"
#include "FileManager.h"
#include "String.h"
#include "XDatum.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

void Put8(std::vector<uint8_t>& b, uint8_t v)
{
    b.push_back(v);
}
// Low byte first, so the bytes do not depend on the machine: 0x0102 goes out as 02 01. Bits above
// the low 16 are dropped, so the value has to fit in a u16.
void Put16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// Same byte order as Put16: 0x01020304 becomes 04 03 02 01. Signed values are cast to unsigned on
// the way in, so -1 is stored as FF FF FF FF and the reader's cast back restores it.
void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The text itself goes into the symbol list and only its number into the bytes. A negative number
// from Add means the list refused the text; -1 then travels up through every CompileTo to Compile,
// which drops the partial output.
int PutSymbol(std::vector<uint8_t>& b, CompileSymbolList& symbols, const std::string& text)
{
    int n = symbols.Add(text);
    if (n < 0)
        return -1;
    Put16(b, static_cast<uint32_t>(n));
    return 0;
}

enum Tag : uint8_t {
    TAG_LONG = 1,
    TAG_DOUBLE = 2,
    TAG_STRING = 3,
    TAG_DATUM = 4,
    TAG_EMPTY = 5,
    TAG_NUMID = 6,
    TAG_VARIABLE = 7,
    TAG_INDEX = 8,
    TAG_OPERATOR = 9,
    TAG_FUNCTION = 10
};
constexpr uint8_t CompileVersion = 1;
// Limits the reader's recursion, so that deeply nested bytes cannot exhaust the stack. The root is
// depth 0 and depth 200 is still read.
constexpr int MaxCompiledDepth = 200;
// Used by writer and reader alike, so a call the writer accepts is not refused for its argument
// count. It also has to stay below 256, because the count is stored in one byte.
constexpr size_t MaxCompiledArgs = 64;

}   // namespace

// Appends to whatever the vector already holds. ReCompile accepts no bytes after the expression,
// so a caller that puts several into one buffer has to keep the length of each. For 1 + 2 the
// result is 13 bytes: version 01, operator 09 0C, then 01 01 00 00 00 and 01 02 00 00 00.
int Ausdruck::Compile(std::vector<uint8_t>& bytes, CompileSymbolList& symbols) const
{
    size_t mark = bytes.size();
    bytes.push_back(CompileVersion);
    if (CompileTo(bytes, symbols) != 0) {
        // Nodes write their tag before they know whether their children succeed, so a failure
        // leaves half a node behind. Cutting back to the mark gives the caller its vector as it
        // was; symbols already added are not taken out of the list here.
        bytes.resize(mark);
        return -1;
    }
    return 0;
}

int AusdruckEmpty::CompileTo(std::vector<uint8_t>& bytes, CompileSymbolList&) const
{
    Put8(bytes, TAG_EMPTY);
    return 0;
}

int AusdruckLong::CompileTo(std::vector<uint8_t>& bytes, CompileSymbolList&) const
{
    Put8(bytes, TAG_LONG);
    Put32(bytes, static_cast<uint32_t>(m_value));
    return 0;
}

int AusdruckDouble::CompileTo(std::vector<uint8_t>& bytes, CompileSymbolList&) const
{
    // The bit pattern is copied, not a decimal text, so the exact value survives the round trip.
    // The low half goes first: 1.0 has the bits 0x3FF0000000000000 and is written as 02, four zero
    // bytes, then 00 00 F0 3F.
    uint64_t bits;
    std::memcpy(&bits, &m_value, sizeof bits);
    Put8(bytes, TAG_DOUBLE);
    Put32(bytes, static_cast<uint32_t>(bits));
    Put32(bytes, static_cast<uint32_t>(bits >> 32));
    return 0;
}

int AusdruckString::CompileTo(std::vector<uint8_t>& bytes, CompileSymbolList& symbols) const
{
    Put8(bytes, TAG_STRING);
    return PutSymbol(bytes, symbols, m_text);
}

int AusdruckDatum::CompileTo(std::vector<uint8_t>& bytes, CompileSymbolList&) const
{
    Put8(bytes, TAG_DATUM);
    Put32(bytes, m_day);
    return 0;
}

int AusdruckNumId::CompileTo(std::vector<uint8_t>& bytes, CompileSymbolList&) const
{
    Put8(bytes, TAG_NUMID);
    Put32(bytes, static_cast<uint32_t>(m_id));
    return 0;
}

int AusdruckVariable::CompileTo(std::vector<uint8_t>& bytes, CompileSymbolList& symbols) const
{
    Put8(bytes, TAG_VARIABLE);
    return PutSymbol(bytes, symbols, m_name);
}

int AusdruckIndex::CompileTo(std::vector<uint8_t>& bytes, CompileSymbolList& symbols) const
{
    // Field order is what the reader relies on: tag, name, key. With the name as symbol 0, x[2]
    // becomes 08 00 00 01 02 00 00 00.
    Put8(bytes, TAG_INDEX);
    if (PutSymbol(bytes, symbols, m_name) != 0)
        return -1;
    return m_key->CompileTo(bytes, symbols);
}

int AusdruckOperator::CompileTo(std::vector<uint8_t>& bytes, CompileSymbolList& symbols) const
{
    // Checked before anything is written or followed: the sides may be null pointers, and the
    // reader refuses unknown codes. A missing right side is an error only for an operator with two
    // values.
    if (!IsValidCode(m_code) || !m_left || (!IsUnary(m_code) && !m_right))
        return -1;
    Put8(bytes, TAG_OPERATOR);
    Put8(bytes, static_cast<uint8_t>(m_code));
    if (m_left->CompileTo(bytes, symbols) != 0)
        return -1;
    // No flag says whether a second node follows. The reader decides by the same IsUnary test on
    // the code, so changing an operator between one and two values would make stored bytes
    // unreadable.
    if (!IsUnary(m_code))
        return m_right->CompileTo(bytes, symbols);
    return 0;
}

int AusdruckFunction::CompileTo(std::vector<uint8_t>& bytes, CompileSymbolList& symbols) const
{
    if (m_args.size() > MaxCompiledArgs)
        return -1;
    Put8(bytes, TAG_FUNCTION);
    if (PutSymbol(bytes, symbols, m_name) != 0)
        return -1;
    // The cast cannot lose anything because the size was limited above. The count comes before the
    // arguments so that the reader knows how many nodes to take.
    Put8(bytes, static_cast<uint8_t>(m_args.size()));
    for (const auto& a : m_args)
        if (a->CompileTo(bytes, symbols) != 0)
            return -1;
    return 0;
}

// ---- ReCompile -----------------------------------------------------------------------------

namespace {

// Reads one expression front to back with a single position, m_at, that only moves forward. Every
// read checks the remaining length first, and the first failure ends the whole read with null and
// a reason. It only borrows the bytes, the symbol list and the context, so they must outlive it.
class CompiledReader {
public:
    CompiledReader(const uint8_t* bytes, size_t length, CompileSymbolList* symbols, EvalContext* context)
        : m_bytes(bytes), m_length(length), m_symbols(symbols), m_context(context)
    {
    }

    std::unique_ptr<Ausdruck> ReadAll()
    {
        uint8_t version;
        if (!Get8(version))
            return nullptr;
        if (version != CompileVersion)
            return Fail("unknown version " + std::to_string(version));
        std::unique_ptr<Ausdruck> e = Node(0);
        if (!e)
            return nullptr;
        // The root node has to use up the input exactly. Left-over bytes mean a wrong length or
        // damaged data, so the finished tree is thrown away.
        if (m_at != m_length)
            return Fail(std::to_string(m_length - m_at) + " bytes after the expression");
        return e;
    }

    const std::string& GetReason() const { return m_reason; }

private:
    // Always returns null, so that a node can report and leave in one statement. The Get functions
    // ignore the result and return false instead.
    std::unique_ptr<Ausdruck> Fail(const std::string& reason)
    {
        // Keeps the first reason, which is the one closest to the damaged place, should an outer
        // level report as well.
        if (m_reason.empty())
            m_reason = reason;
        return nullptr;
    }

    bool Get8(uint8_t& v)
    {
        // Written as a subtraction because m_at never passes m_length, so it cannot wrap around,
        // whereas adding to the position might. With nothing left the difference is 0 and the read
        // fails without touching the bytes.
        if (m_length - m_at < 1) {
            Fail("expression ends early at byte " + std::to_string(m_at));
            return false;
        }
        v = m_bytes[m_at++];
        return true;
    }
    bool Get16(uint32_t& v)
    {
        if (m_length - m_at < 2) {
            Fail("expression ends early at byte " + std::to_string(m_at));
            return false;
        }
        v = uint32_t(m_bytes[m_at]) | (uint32_t(m_bytes[m_at + 1]) << 8);
        m_at += 2;
        return true;
    }
    bool Get32(uint32_t& v)
    {
        if (m_length - m_at < 4) {
            Fail("expression ends early at byte " + std::to_string(m_at));
            return false;
        }
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(m_bytes[m_at + i]) << (8 * i);
        m_at += 4;
        return true;
    }
    // Null with a reason when the number is cut off, the list lacks it, or there is no list at
    // all. Expressions that use no symbols can therefore be read without a list.
    const std::string* Symbol()
    {
        uint32_t n;
        if (!Get16(n))
            return nullptr;
        const std::string* s = m_symbols ? m_symbols->Get(n) : nullptr;
        if (!s)
            Fail("symbol " + std::to_string(n) + " is not in the symbol list");
        return s;
    }
    // A symbol that has to serve as an identifier: 1 to 255 characters, ASCII letters, digits and
    // underscore, no digit first. "a1" passes, "1a" and "" do not. Text values go through Symbol
    // directly, since they may hold anything.
    const std::string* Name()
    {
        const std::string* s = Symbol();
        if (!s)
            return nullptr;
        bool ok = !s->empty() && s->size() <= 255;
        for (size_t i = 0; ok && i < s->size(); ++i) {
            unsigned char c = static_cast<unsigned char>((*s)[i]);
            bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
            ok = letter || (i > 0 && c >= '0' && c <= '9');
        }
        if (!ok) {
            Fail("a symbol used as a name is not a name");
            return nullptr;
        }
        return s;
    }

    // Reads one node and, by recursion, everything below it, in the order CompileTo wrote it.
    // Finished children are held by unique_ptr, so returning null at any point frees what was
    // built so far.
    std::unique_ptr<Ausdruck> Node(int depth)
    {
        if (depth > MaxCompiledDepth)
            return Fail("expression nested too deeply");
        uint8_t tag;
        if (!Get8(tag))
            return nullptr;
        uint32_t v;
        switch (tag) {
        case TAG_LONG:
            if (!Get32(v))
                return nullptr;
            return std::make_unique<AusdruckLong>(static_cast<int32_t>(v));
        case TAG_DOUBLE: {
            uint32_t lo, hi;
            if (!Get32(lo) || !Get32(hi))
                return nullptr;
            uint64_t bits = uint64_t(lo) | (uint64_t(hi) << 32);
            double d;
            std::memcpy(&d, &bits, sizeof d);
            // Any eight bytes form some double, including infinity and NaN; these are refused here
            // so that they do not enter a tree.
            if (!std::isfinite(d))
                return Fail("a number that is not finite");
            return std::make_unique<AusdruckDouble>(d);
        }
        case TAG_STRING: {
            const std::string* s = Symbol();
            if (!s)
                return nullptr;
            return std::make_unique<AusdruckString>(*s);
        }
        case TAG_DATUM:
            if (!Get32(v))
                return nullptr;
            return std::make_unique<AusdruckDatum>(v);
        case TAG_EMPTY: return std::make_unique<AusdruckEmpty>();
        case TAG_NUMID:
            if (!Get32(v))
                return nullptr;
            if (static_cast<int32_t>(v) < 0)
                return Fail("negative field number");
            return std::make_unique<AusdruckNumId>(static_cast<int32_t>(v));
        case TAG_VARIABLE: {
            const std::string* s = Name();
            if (!s)
                return nullptr;
            return std::make_unique<AusdruckVariable>(*s);
        }
        case TAG_INDEX: {
            const std::string* s = Name();
            if (!s)
                return nullptr;
            std::unique_ptr<Ausdruck> key = Node(depth + 1);
            if (!key)
                return nullptr;
            return std::make_unique<AusdruckIndex>(*s, std::move(key));
        }
        case TAG_OPERATOR: {
            uint8_t code;
            if (!Get8(code))
                return nullptr;
            // Has to come before the IsUnary test below, which answers false for an unknown code
            // and would make the reader expect two nodes.
            if (!AusdruckOperator::IsValidCode(code))
                return Fail("unknown operator " + std::to_string(code));
            std::unique_ptr<Ausdruck> left = Node(depth + 1);
            if (!left)
                return nullptr;
            std::unique_ptr<Ausdruck> right;
            // For a one-value operator right stays null, which is how AusdruckOperator represents
            // it.
            if (!AusdruckOperator::IsUnary(code)) {
                right = Node(depth + 1);
                if (!right)
                    return nullptr;
            }
            return std::make_unique<AusdruckOperator>(code, std::move(left), std::move(right));
        }
        case TAG_FUNCTION: {
            const std::string* s = Name();
            if (!s)
                return nullptr;
            std::string name = *s;
            uint8_t count;
            if (!Get8(count))
                return nullptr;
            if (count > MaxCompiledArgs)
                return Fail("too many arguments");
            // Function names are resolved while reading, so a call needs a context even though
            // nothing is evaluated yet. All other nodes can be read without one.
            if (!m_context)
                return Fail("function '" + name + "' without a context");
            // Built-in functions are looked up first, so a procedure of the same name is not
            // considered here.
            const BuiltinFunction* builtin = m_context->FindBuiltin(name);
            if (builtin) {
                // Rights are tested against the context given now, not the one in which the bytes
                // were made, since bytes can come from elsewhere.
                if (builtin->needsFullRights && m_context->IsRestricted())
                    return Fail("function '" + name + "' is not allowed in a restricted script");
                // A negative maxArgs means no upper limit apart from MaxCompiledArgs. With minArgs
                // 1 and maxArgs 2, counts 0 and 3 are refused. For a procedure only its existence
                // is checked here, not its argument count.
                if (count < builtin->minArgs || (builtin->maxArgs >= 0 && count > builtin->maxArgs))
                    return Fail("wrong number of arguments for '" + name + "'");
            } else if (!m_context->FindProcedure(name)) {
                return Fail("unknown function '" + name + "'");
            }
            std::vector<std::unique_ptr<Ausdruck>> args;
            for (uint8_t i = 0; i < count; ++i) {
                std::unique_ptr<Ausdruck> a = Node(depth + 1);
                if (!a)
                    return nullptr;
                args.push_back(std::move(a));
            }
            return std::make_unique<AusdruckFunction>(name, std::move(args));
        }
        default: return Fail("unknown node " + std::to_string(tag));
        }
    }

    const uint8_t* m_bytes;
    size_t m_length;
    size_t m_at = 0;
    CompileSymbolList* m_symbols;
    EvalContext* m_context;
    std::string m_reason;
};

}   // namespace

Ausdruck* Ausdruck::ReCompile(const uint8_t* bytes, long length, CompileSymbolList* symbols, EvalContext* context)
{
    // The sign has to be tested before the cast below, which would turn a negative length into a
    // huge size_t.
    if (!bytes || length <= 0) {
        FileManager::SetError(FileManagerError::Damaged, "Compiled expression: no bytes");
        return nullptr;
    }
    CompiledReader reader(bytes, static_cast<size_t>(length), symbols, context);
    std::unique_ptr<Ausdruck> e = reader.ReadAll();
    if (!e) {
        FileManager::SetError(FileManagerError::Damaged, "Compiled expression: " + reader.GetReason());
        return nullptr;
    }
    // Ownership passes to the caller, who deletes the tree.
    return e.release();
}
