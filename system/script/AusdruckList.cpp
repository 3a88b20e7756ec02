/*
 * Keeps owned expressions in a vector and walks them with an index, where any index at or past the
 * size means no current expression.
 */
#include "AusdruckList.h"

void AusdruckList::AppendAusdruck(Ausdruck* expression)
{
    if (expression)
        m_items.emplace_back(expression);
}

void AusdruckList::AppendAusdruck(std::unique_ptr<Ausdruck> expression)
{
    if (expression)
        m_items.push_back(std::move(expression));
}

void AusdruckList::DeleteAusdruck()
{
    if (m_cursor < m_items.size())
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(m_cursor));
}

void AusdruckList::Clear()
{
    m_items.clear();
    m_cursor = 0;
}

Ausdruck* AusdruckList::First()
{
    m_cursor = 0;
    return Current();
}

Ausdruck* AusdruckList::Next()
{
    // The cursor stops at the size, so a later append puts its expression under it.
    if (m_cursor < m_items.size())
        ++m_cursor;
    return Current();
}

Ausdruck* AusdruckList::Current() const
{
    return m_cursor < m_items.size() ? m_items[m_cursor].get() : nullptr;
}
