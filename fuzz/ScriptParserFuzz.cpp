// Fuzz target for the script engine's readers of outside input: script texts (scanner,
// parser, and a restricted run with tight limits) and compiled expressions with their
// symbol lists (CompileSymbolList::ReadFromMem, Ausdruck::ReCompile) as the database server
// receives them. The first byte chooses the reader.
#include "Ausdruck.h"
#include "CompileSymbolList.h"
#include "DBParser.h"
#include "EvalContextFunc.h"
#include "FileManager.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Puts one text through three readings: run by a parser bound to the context, parsed as a program
// and listed, then parsed as a single expression. A text that lexstringdo refuses skips all three.
void RunText(const uint8_t* data, size_t size)
{
    EvalContextFunc context(nullptr, 100, ScriptRights::Restricted);
    context.SetStepLimit(20000);
    context.SetTimeLimit(1000);
    context.SetTextLimit(64 * 1024);
    context.ErrorOutputoff(1);
    DBParser parser(&context);
    if (parser.lexstringdo(reinterpret_cast<const char*>(data), static_cast<long>(size)) != 0)
        return;
    parser.yyparse();
    parser.lexendstringdo();

    // Listing and text forms of whatever parsed.
    ScriptError error;
    std::unique_ptr<CommandBlock> program =
        DBParser::Parse(std::string(reinterpret_cast<const char*>(data), size), error);
    if (program) {
        ListingLine head;
        head.context = &context;
        program->Listing(0, &head, &context);
        FreeListing(&head);
    }
    std::unique_ptr<Ausdruck> e =
        DBParser::ParseExpression(std::string(reinterpret_cast<const char*>(data), size), error);
    if (e) {
        std::string text = e->GetSourceText();
        // The comparison is with the text printed from e, not with the input, so the input may be
        // spelled differently; printing must be stable from the first print on.
        std::unique_ptr<Ausdruck> again = DBParser::ParseExpression(text, error);
        if (!again || again->GetSourceText() != text)
            __builtin_trap();   // the source text must read back as itself
        std::vector<uint8_t> bytes;
        CompileSymbolList symbols;
        if (e->Compile(bytes, symbols) == 0) {
            // ReCompile needs the very symbol list that Compile filled along with the bytes. A
            // null result is accepted; only a rebuilt expression that prints differently traps.
            std::unique_ptr<Ausdruck> rebuilt(
                Ausdruck::ReCompile(bytes.data(), static_cast<long>(bytes.size()), &symbols, &context));
            if (rebuilt && rebuilt->GetSourceText() != text)
                __builtin_trap();
        }
        std::unique_ptr<Ausdruck> value(e->Evaluate(&context));
    }
}

// Checks no round trip: whatever the bytes rebuild to must only survive evaluation, printing and
// compiling.
void RunCompiled(const uint8_t* data, size_t size)
{
    // One byte is needed for the split, and size must not be zero in the modulo.
    if (size < 2)
        return;
    // The remainder is at most size - 1, the bytes left after the split byte. With size 10 and a
    // first byte of 23, split is 3: three bytes of expression, then six of symbol list.
    size_t split = data[0] % (size);
    EvalContextFunc context(nullptr, 100, ScriptRights::Restricted);
    context.SetStepLimit(20000);
    context.SetTextLimit(64 * 1024);
    CompileSymbolList symbols;
    const uint8_t* expression = data + 1;
    size_t expressionSize = split;
    if (expressionSize > size - 1)
        expressionSize = size - 1;
    // Must come before ReCompile, which is handed this list.
    symbols.ReadFromMem(expression + expressionSize, static_cast<long>(size - 1 - expressionSize));
    std::unique_ptr<Ausdruck> e(Ausdruck::ReCompile(expression, static_cast<long>(expressionSize), &symbols, &context));
    FileManager::ClearError();
    if (e) {
        std::unique_ptr<Ausdruck> value(e->Evaluate(&context));
        e->IsTrue(&context);
        std::string text = e->GetSourceText();
        std::vector<uint8_t> bytes;
        CompileSymbolList again;
        e->Compile(bytes, again);
    }
}

}   // namespace

// The empty input is refused before data[0] is read. An odd first byte selects RunCompiled, whose
// split byte is then the input's second byte.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 64 * 1024)
        return 0;
    if (data[0] & 1)
        RunCompiled(data + 1, size - 1);
    else
        RunText(data + 1, size - 1);
    return 0;
}
