#pragma once
// Symbol and Scope: the variables and procedures of a script context.
//
// A Symbol has a name (also held in the context's string table, for the debugger), a value
// (an Ausdruck, or none: a symbol without a value counts as missing), elements (name[key]
// := value keeps one element per distinct key, in the order of their first assignment), and
// when it is a procedure its definition (user procedures) or its built-in function
// (internal procedures; IsInternal() is then 1 and GetBody() a placeholder statement).
//
// A Scope holds symbols in the order they were made and points to the next scope. The
// context's chain starts with the global scope, goes on with the running procedures' local
// scopes (innermost first) and ends with the scope of built-in functions.
#include "Ausdruck.h"
#include "Command.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class EvalContext;
struct BuiltinFunction;

struct SymbolElement {
    std::unique_ptr<Ausdruck> key;
    std::unique_ptr<Ausdruck> value;   // null: no value
};

class Symbol {
public:
    Symbol(EvalContext* context, std::string name);
    Symbol(const Symbol&) = delete;
    Symbol& operator=(const Symbol&) = delete;
    ~Symbol();

    const std::string& GetName() const { return m_name; }
    uint16_t GetNameIndex() const { return m_nameIndex; }

    Ausdruck* GetValue() const { return m_value.get(); }
    void SetValue(std::unique_ptr<Ausdruck> value);   // an AusdruckEmpty clears the value
    std::unique_ptr<Ausdruck> TakeValue() { return std::move(m_value); }

    size_t GetElementCount() const { return m_elements.size(); }
    SymbolElement* GetElement(size_t index) { return index < m_elements.size() ? &m_elements[index] : nullptr; }
    SymbolElement* FindElement(const Ausdruck& key);
    // The element of that key, made when absent; null when the symbol holds too many.
    SymbolElement* MakeElement(const Ausdruck& key);
    void ClearElements()
    {
        m_elements.clear();
        m_elementIndex.clear();
    }

    uint8_t IsInternal() const { return m_builtin != nullptr; }
    // The procedure body: the user procedure's block, the placeholder for a built-in, or null.
    Command* GetBody() const;
    PArgList* GetArgList() const;
    const std::shared_ptr<ProcedureDef>& GetProcedure() const { return m_procedure; }
    void SetProcedure(std::shared_ptr<ProcedureDef> definition) { m_procedure = std::move(definition); }
    const BuiltinFunction* GetBuiltin() const { return m_builtin; }
    void SetBuiltin(const BuiltinFunction* function) { m_builtin = function; }

private:
    EvalContext* m_context;
    std::string m_name;
    uint16_t m_nameIndex;
    std::unique_ptr<Ausdruck> m_value;
    std::vector<SymbolElement> m_elements;
    std::unordered_map<std::string, size_t> m_elementIndex;   // by ElementKey
    std::shared_ptr<ProcedureDef> m_procedure;
    const BuiltinFunction* m_builtin = nullptr;
};

class Scope {
public:
    explicit Scope(EvalContext* context) : m_context(context) {}
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    // The symbol of that name; with create nonzero a missing one is made (without value).
    // Null when absent (or when the scope is full).
    Symbol* Lookup(const char* name, int create);
    Symbol* Lookup(const std::string& name, int create);
    bool Remove(const std::string& name);

    size_t GetCount() const { return m_symbols.size(); }
    Symbol* GetSymbol(size_t index) const { return index < m_symbols.size() ? m_symbols[index].get() : nullptr; }
    Scope* GetNext() const { return m_next; }
    void SetNext(Scope* next) { m_next = next; }

private:
    EvalContext* m_context;
    std::vector<std::unique_ptr<Symbol>> m_symbols;
    std::unordered_map<std::string, size_t> m_index;
    Scope* m_next = nullptr;
};
