#pragma once
// The command line of a console tool: operands, "--name" switches and "--name value" options in
// any order. "--help", an option the tool does not know and an option without its value end the
// reading; the tool then prints its usage and exits with 2 (UsageExit), so that no option is
// ever taken for a file name.
//
//   ToolOptions options(argc, argv, {{"--data", true}, {"--delete", false}});
//   if (!options.Ok())
//       return options.UsageExit(usage);
#include <initializer_list>
#include <string>
#include <vector>

class ToolOptions {
public:
    struct Known {
        const char* name;
        bool takesValue;
    };

    ToolOptions(int argc, char** argv, std::initializer_list<Known> known);

    bool Ok() const { return m_problem.empty() && !m_helpAsked; }
    // Prints the problem (if any) and the usage on stderr; answers the exit code 2.
    int UsageExit(const char* usage) const;

    bool Has(const char* name) const;
    // The value of the last occurrence of an option, or nullptr.
    const char* Value(const char* name) const;
    const std::vector<const char*>& Operands() const { return m_operands; }

    // A whole decimal number (sign allowed, nothing after it), within long's range.
    static bool ParseNumber(const char* text, long& value);

private:
    std::vector<std::pair<std::string, const char*>> m_given;
    std::vector<const char*> m_operands;
    std::string m_problem;
    bool m_helpAsked = false;
};
