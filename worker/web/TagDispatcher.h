#pragma once
// TagDispatcher: the table behind a web server's ReplaceTag. A template marker's text begins
// with a keyword; whatever follows it is the generator's own parameter. Keywords are compared
// in the order they were added, each case-insensitively over its own length only (a prefix
// test), and the first match wins; a tag that matches none is left to the caller (the engine's
// base ReplaceTag writes "<b>Replacetag not known!</b>").
#include "IServer.h"

#include <functional>
#include <string>
#include <vector>

class TagDispatcher {
public:
    using Generator = std::function<int(const char* tag, IServerConnection* connection, IServerRequest* request,
                                        OutputBuffer* output)>;

    void Add(const char* keyword, Generator generator);
    // The generator of the first keyword the tag begins with, or null.
    const Generator* Find(const char* tag) const;
    // Runs the matching generator and returns its result; with no match, `fallback`'s result.
    int Dispatch(const char* tag, IServerConnection* connection, IServerRequest* request, OutputBuffer* output,
                 const Generator& fallback) const;

private:
    struct Entry {
        std::string keyword;
        Generator generator;
    };
    std::vector<Entry> m_entries;
};
