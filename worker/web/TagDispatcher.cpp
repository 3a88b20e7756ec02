/*
 * Looks a tag up in the table and runs the generator found, or the fallback.
 */
#include "TagDispatcher.h"

#include "HttpText.h"

void TagDispatcher::Add(const char* keyword, Generator generator)
{
    m_entries.push_back(Entry{keyword ? keyword : "", std::move(generator)});
}

// The result points into m_entries, so a later Add may leave it dangling.
const TagDispatcher::Generator* TagDispatcher::Find(const char* tag) const
{
    if (!tag)
        return nullptr;
    for (const Entry& e : m_entries)
        if (StartsWithNoCase(tag, e.keyword.c_str()))
            return &e.generator;
    return nullptr;
}

int TagDispatcher::Dispatch(const char* tag, IServerConnection* connection, IServerRequest* request,
                            OutputBuffer* output, const Generator& fallback) const
{
    const Generator* generator = Find(tag);
    if (generator)
        return (*generator)(tag, connection, request, output);
    // A null tag also ends here; an empty fallback would throw if called, so 1 is returned
    // instead.
    return fallback ? fallback(tag, connection, request, output) : 1;
}
