/*
 * Stores script variables, their keyed elements and procedures, and finds them by name. Both
 * classes pair a vector, which keeps the order of creation, with a hash index from a text to a
 * position in that vector, so whatever changes one must change the other. Lookups return plain
 * pointers that the Symbol or Scope goes on owning.
 */
#include "ScriptScope.h"

#include "EvalContext.h"

#include <cmath>
#include <cstring>

// m_name must stay declared before m_nameIndex: the argument has been moved from by the time
// AddString reads the member.
Symbol::Symbol(EvalContext* context, std::string name)
    : m_context(context), m_name(std::move(name)),
      m_nameIndex(context ? context->AddString(m_name) : EvalContext::NoString)
{
}

Symbol::~Symbol()
{
    if (m_context && m_nameIndex != EvalContext::NoString)
        m_context->decusecount(m_nameIndex);
}

// Storing an Empty as null leaves callers a single test for a missing value.
void Symbol::SetValue(std::unique_ptr<Ausdruck> value)
{
    if (value && value->GetKind() == AusdruckKind::Empty)
        value.reset();
    m_value = std::move(value);
}

namespace {

// One text per class of keys that `=` holds equal: numbers and dates by their value, texts
// by their bytes, objects by identity.
std::string ElementKey(const Ausdruck& key)
{
    switch (key.GetKind()) {
    case AusdruckKind::Long: return "n" + std::to_string(static_cast<const AusdruckLong&>(key).GetValue());
    case AusdruckKind::Datum: return "n" + std::to_string(static_cast<const AusdruckDatum&>(key).GetValue());
    case AusdruckKind::Double: {
        double d = static_cast<const AusdruckDouble&>(key).GetValue();
        // The bound keeps the cast within the range of long long; fractions and larger values are
        // told apart by their bits.
        if (d == std::trunc(d) && std::fabs(d) < 9.0e18)
            return "n" + std::to_string(static_cast<long long>(d));
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        return "d" + std::to_string(bits);
    }
    case AusdruckKind::String: return "s" + static_cast<const AusdruckString&>(key).GetValue();
    case AusdruckKind::Object:
        return "o" +
               std::to_string(reinterpret_cast<uintptr_t>(static_cast<const AusdruckObject&>(key).GetObject().get()));
    default: return "e";
    }
}

}   // namespace

SymbolElement* Symbol::FindElement(const Ausdruck& key)
{
    if (!key.IsValue())
        return nullptr;
    auto found = m_elementIndex.find(ElementKey(key));
    return found == m_elementIndex.end() ? nullptr : &m_elements[found->second];
}

// The returned pointer goes into a vector, so making a further element may invalidate it. Null
// means that the key is no plain value or the limit is reached.
SymbolElement* Symbol::MakeElement(const Ausdruck& key)
{
    if (!key.IsValue())
        return nullptr;
    std::string k = ElementKey(key);
    auto found = m_elementIndex.find(k);
    if (found != m_elementIndex.end())
        return &m_elements[found->second];
    if (m_elements.size() >= (m_context ? m_context->GetElementLimit() : EvalContext::MaxElements))
        return nullptr;
    m_elements.push_back(SymbolElement{key.Clone(), nullptr});
    m_elementIndex.emplace(std::move(k), m_elements.size() - 1);
    return &m_elements.back();
}

Command* Symbol::GetBody() const
{
    if (m_builtin)
        return CommandInternal::Instance();
    return m_procedure ? m_procedure->body.get() : nullptr;
}

PArgList* Symbol::GetArgList() const
{
    return m_procedure ? m_procedure->args.get() : nullptr;
}

Symbol* Scope::Lookup(const char* name, int create)
{
    return name ? Lookup(std::string(name), create) : nullptr;
}

Symbol* Scope::Lookup(const std::string& name, int create)
{
    auto found = m_index.find(name);
    if (found != m_index.end())
        return m_symbols[found->second].get();
    if (!create || m_symbols.size() >= EvalContext::MaxSymbols || name.empty())
        return nullptr;
    m_symbols.push_back(std::make_unique<Symbol>(m_context, name));
    m_index.emplace(name, m_symbols.size() - 1);
    return m_symbols.back().get();
}

bool Scope::Remove(const std::string& name)
{
    auto found = m_index.find(name);
    if (found == m_index.end())
        return false;
    // Later symbols move down one place, so the whole index is rebuilt. Symbols are held by
    // pointer and keep their addresses.
    m_symbols.erase(m_symbols.begin() + static_cast<std::ptrdiff_t>(found->second));
    m_index.clear();
    for (size_t i = 0; i < m_symbols.size(); ++i)
        m_index.emplace(m_symbols[i]->GetName(), i);
    return true;
}
