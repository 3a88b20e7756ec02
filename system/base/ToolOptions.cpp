/*
 * Sorts a tool's arguments once, in the constructor, into operands and given options, which the
 * query methods then read. Reading stops at the first problem or help request, so the lists are
 * complete only when Ok() is true. Operands and option values are pointers into argv, which must
 * outlive the object.
 */
#include "ToolOptions.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

ToolOptions::ToolOptions(int argc, char** argv, std::initializer_list<Known> known)
{
    for (int i = 1; i < argc && m_problem.empty(); ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            m_helpAsked = true;
            return;
        }
        // "-x" is therefore an operand, while a bare "--" goes on to the option lookup.
        if (std::strncmp(arg, "--", 2) != 0) {
            m_operands.push_back(arg);
            continue;
        }
        const Known* option = nullptr;
        for (const Known& k : known)
            if (std::strcmp(k.name, arg) == 0)
                option = &k;
        if (!option)
            m_problem = std::string("unknown option ") + arg;
        else if (!option->takesValue)
            m_given.emplace_back(arg, "");
        else if (i + 1 >= argc)
            m_problem = std::string("the option ") + arg + " needs a value";
        else
            m_given.emplace_back(arg, argv[++i]);
    }
}

int ToolOptions::UsageExit(const char* usage) const
{
    if (!m_problem.empty())
        std::fprintf(stderr, "%s\n", m_problem.c_str());
    std::fprintf(stderr, "%s", usage);
    return 2;
}

bool ToolOptions::Has(const char* name) const
{
    // A given switch is stored with the text "", so its value is not null.
    return Value(name) != nullptr;
}

const char* ToolOptions::Value(const char* name) const
{
    const char* value = nullptr;
    for (const auto& [given, text] : m_given)
        if (given == name)
            value = text;
    return value;
}

bool ToolOptions::ParseNumber(const char* text, long& value)
{
    // strtol would skip leading white space, so it is refused here.
    if (!text || !*text || std::isspace(static_cast<unsigned char>(*text)))
        return false;
    char* end = nullptr;
    errno = 0;
    long parsed = std::strtol(text, &end, 10);
    if (errno == ERANGE || *end != '\0' || end == text)
        return false;
    value = parsed;
    return true;
}
