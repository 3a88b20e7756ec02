#pragma once
// AusdruckList: a list of expressions with a cursor of its own, as the debugger keeps its
// global breakpoint conditions. The list owns its expressions.
//
// Walking: First() puts the cursor on the first node and returns its expression (null when
// the list is empty); Next() moves on and returns the next one (null at the end);
// Current() is the expression under the cursor. DeleteAusdruck removes the node under the
// cursor (the cursor then stands on the node after it).
//
// It also carries the arguments of EvalContext::CallProcedure.
#include "Ausdruck.h"

#include <memory>
#include <vector>

class AusdruckList {
public:
    AusdruckList() = default;
    AusdruckList(const AusdruckList&) = delete;
    AusdruckList& operator=(const AusdruckList&) = delete;

    // Appends and takes ownership; a null expression is ignored.
    void AppendAusdruck(Ausdruck* expression);
    void AppendAusdruck(std::unique_ptr<Ausdruck> expression);
    // Deletes the node under the cursor; nothing when the cursor stands past the end.
    void DeleteAusdruck();
    void Clear();

    Ausdruck* First();
    Ausdruck* Next();
    Ausdruck* Current() const;
    size_t GetCount() const { return m_items.size(); }
    Ausdruck* Get(size_t index) const { return index < m_items.size() ? m_items[index].get() : nullptr; }

private:
    std::vector<std::unique_ptr<Ausdruck>> m_items;
    size_t m_cursor = 0;
};
