/*
 * Evaluates script expression trees and turns them back into text. EvaluateValue resets the error
 * state, then Eval walks the tree: leaves fetch copies of fields and variables, and composite
 * nodes evaluate their operands and pass the values to Apply or to the context's Call. A result is
 * a new node owned by the caller. Null means failure, with code, message and place left in the
 * EvalContext that the whole walk shares. AppendSource writes a node as script source, while
 * AppendValue writes the plain text of a value.
 */
#include "Ausdruck.h"

#include "CompileSymbolList.h"
#include "EvalContext.h"
#include "FileManager.h"
#include "ScriptTable.h"
#include "String.h"
#include "XDatum.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Keeps the context's nesting count for one composite node.
class DepthGuard {
public:
    // EnterDepth may refuse, so callers must ask ok() and give up on false; this bounds the
    // recursion of Eval. LeaveDepth is paired only with an EnterDepth that returned true, on
    // whichever path the caller returns.
    explicit DepthGuard(EvalContext& context) : m_context(context), m_ok(context.EnterDepth()) {}
    ~DepthGuard()
    {
        if (m_ok)
            m_context.LeaveDepth();
    }
    bool ok() const { return m_ok; }

private:
    EvalContext& m_context;
    bool m_ok;
};

// Dates count as numeric here, so an operator that does not take dates has to refuse them itself,
// as multiplication does.
bool IsNumericKind(AusdruckKind k)
{
    return k == AusdruckKind::Long || k == AusdruckKind::Double || k == AusdruckKind::Datum;
}

double NumberOf(const Ausdruck& a)
{
    switch (a.GetKind()) {
    case AusdruckKind::Long: return static_cast<const AusdruckLong&>(a).GetValue();
    case AusdruckKind::Double: return static_cast<const AusdruckDouble&>(a).GetValue();
    case AusdruckKind::Datum: return static_cast<const AusdruckDatum&>(a).GetValue();
    default: return 0;
    }
}

// Takes only Long and Datum. Anything that is not a Long is cast to a date unchecked, so callers
// must rule out Double and the other kinds first.
int64_t IntegerOf(const Ausdruck& a)
{
    if (a.GetKind() == AusdruckKind::Long)
        return static_cast<const AusdruckLong&>(a).GetValue();
    return static_cast<const AusdruckDatum&>(a).GetValue();
}

// Keeps the low 32 bits, so whole-number arithmetic wraps around: 2147483647 + 1 is 2147483648 in
// 64 bits and becomes -2147483648. Callers compute in 64 bits first, because signed overflow is
// undefined in C++.
int32_t Wrap32(int64_t v)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

const char* OperatorSymbol(int code)
{
    const AusdruckOperatorInfo* info = FindOperatorInfo(code);
    return info ? info->symbol : "?";
}

const char* KindName(AusdruckKind k)
{
    switch (k) {
    case AusdruckKind::Empty: return "no value";
    case AusdruckKind::Long: return "number";
    case AusdruckKind::Double: return "number";
    case AusdruckKind::String: return "text";
    case AusdruckKind::Datum: return "date";
    case AusdruckKind::Object: return "object";
    default: return "expression";
    }
}

// A node without a line leaves the context's place alone. Composite nodes call this again when an
// operand fails, so an error from a node without a place can still get that of an enclosing one.
void FillPlace(EvalContext& context, const Ausdruck& node)
{
    if (node.GetLine() > 0)
        context.SetErrorPlace(node.GetLine(), node.GetColumn());
}

// Turns infinity and NaN into an error, so 1e308 * 10 fails instead of passing an infinite value
// on to later operators.
std::unique_ptr<Ausdruck> MakeDouble(EvalContext& context, double v, const Ausdruck& place)
{
    if (!std::isfinite(v)) {
        context.SetError(SE_TYPE, "Number out of range");
        FillPlace(context, place);
        return nullptr;
    }
    return std::make_unique<AusdruckDouble>(v);
}

}   // namespace

// ---- Ausdruck ------------------------------------------------------------------------------

bool Ausdruck::IsNumber() const
{
    return IsNumericKind(GetKind());
}

int Ausdruck::Fail(EvalContext& context, int code, const std::string& message) const
{
    context.SetError(code, message);
    FillPlace(context, *this);
    return code;
}

// The caller owns the returned node and must delete it. Unlike IsTrue, this does not accept a null
// context.
Ausdruck* Ausdruck::Evaluate(EvalContext* context)
{
    return EvaluateValue(*context).release();
}

// Entry point for a whole expression. Operands are evaluated through Eval instead, because
// starting here again would clear an error that is already set and begin a new standalone
// evaluation.
std::unique_ptr<Ausdruck> Ausdruck::EvaluateValue(EvalContext& context)
{
    m_error = 0;
    context.ClearError();
    context.BeginStandaloneEvaluation();
    std::unique_ptr<Ausdruck> value = Eval(context);
    if (!value) {
        // A failure that left no code in the context still gets SE_TYPE, so m_error is nonzero
        // after every null result.
        m_error = context.GetLastError().code ? context.GetLastError().code : SE_TYPE;
        return nullptr;
    }
    return value;
}

// 0 stands for "false" and for "failed" alike; only m_error tells them apart.
int Ausdruck::IsTrue(EvalContext* context)
{
    if (!context) {
        m_error = SE_ARGUMENTS;
        return 0;
    }
    std::unique_ptr<Ausdruck> value = EvaluateValue(*context);
    return value && AusdruckTruth(*value) ? 1 : 0;
}

std::string Ausdruck::GetSourceText() const
{
    std::string out;
    AppendSource(out);
    return out;
}

std::string Ausdruck::GetValueText() const
{
    std::string out;
    AppendValue(out);
    return out;
}

// Values are stored as their plain text and other nodes as source. The result is the context's
// number for the stored text, or NoString without a context.
uint16_t Ausdruck::GetText(EvalContext* context) const
{
    if (!context)
        return EvalContext::NoString;
    return context->AddString(IsValue() ? GetValueText() : GetSourceText());
}

// Text is true when it is not empty, so the text "0" is true while the number 0 is false. Day 0, a
// null object, an empty value and unevaluated nodes are false.
bool AusdruckTruth(const Ausdruck& value)
{
    switch (value.GetKind()) {
    case AusdruckKind::Long: return static_cast<const AusdruckLong&>(value).GetValue() != 0;
    case AusdruckKind::Double: return static_cast<const AusdruckDouble&>(value).GetValue() != 0;
    case AusdruckKind::String: return !static_cast<const AusdruckString&>(value).GetValue().empty();
    case AusdruckKind::Datum: return static_cast<const AusdruckDatum&>(value).GetValue() != 0;
    case AusdruckKind::Object: return static_cast<const AusdruckObject&>(value).GetObject() != nullptr;
    default: return false;
    }
}

// Numeric kinds compare with each other, so 2 equals 2.0, but the text "2" does not equal the
// number 2. Objects are equal only if they are the same object, and two empty values are equal. A
// mismatch of kinds gives false and no error.
bool AusdruckEqual(const Ausdruck& a, const Ausdruck& b)
{
    AusdruckKind ka = a.GetKind(), kb = b.GetKind();
    if (IsNumericKind(ka) && IsNumericKind(kb)) {
        if (ka != AusdruckKind::Double && kb != AusdruckKind::Double)
            return IntegerOf(a) == IntegerOf(b);
        return NumberOf(a) == NumberOf(b);
    }
    if (ka != kb)
        return false;
    switch (ka) {
    case AusdruckKind::String:
        return static_cast<const AusdruckString&>(a).GetValue() == static_cast<const AusdruckString&>(b).GetValue();
    case AusdruckKind::Object:
        return static_cast<const AusdruckObject&>(a).GetObject() == static_cast<const AusdruckObject&>(b).GetObject();
    case AusdruckKind::Empty: return true;
    default: return false;
    }
}

// ---- values --------------------------------------------------------------------------------

void AusdruckLong::AppendSource(std::string& out) const
{
    out += std::to_string(m_value);
}

// 15 digits hide the rounding noise of binary fractions: 0.1 + 0.2 shows as 0.3.
void AusdruckDouble::AppendValue(std::string& out) const
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", m_value);
    // snprintf follows the C locale, which may write a decimal comma; the text must not depend on
    // it.
    for (char* p = buf; *p; ++p)
        if (*p == ',')
            *p = '.';
    out += buf;
}

// 17 digits bring a finite double back unchanged when read again, so 0.1 becomes
// 0.10000000000000001. A result without point or exponent gets ".0", so 3.0 is written as 3.0 and
// cannot be taken for the whole number 3.
void AusdruckDouble::AppendSource(std::string& out) const
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", m_value);
    bool hasPoint = false;
    for (char* p = buf; *p; ++p) {
        if (*p == ',')
            *p = '.';
        if (*p == '.' || *p == 'e' || *p == 'E')
            hasPoint = true;
    }
    out += buf;
    if (!hasPoint)
        out += ".0";
}

// The length comes from the String, so a zero byte inside the text does not cut it off.
AusdruckString::AusdruckString(const String& text) : m_text(text.GetS(), static_cast<size_t>(text.Length())) {}

// Quotes inside the text are doubled: a"b becomes "a""b". Other characters, line breaks included,
// go out as they are.
void AusdruckString::AppendSource(std::string& out) const
{
    out += '"';
    for (char c : m_text) {
        if (c == '"')
            out += "\"\"";
        else
            out += c;
    }
    out += '"';
}

void AusdruckDatum::AppendValue(std::string& out) const
{
    out += EvalContext::getldat(static_cast<long>(m_day));
}

void AusdruckDatum::AppendSource(std::string& out) const
{
    if (m_day == 0) {
        out += "date(0,0,0)";
        return;
    }
    int d, m, y;
    XDatum::SplitValue(m_day, &d, &m, &y);
    // Large enough for three full ints: 5 characters for "date(", up to 11 for each number, two
    // commas, the bracket and the final zero make 42.
    char buf[48];
    std::snprintf(buf, sizeof buf, "date(%d,%d,%d)", d, m, y);
    out += buf;
}

// ---- field -----------------------------------------------------------------------------------

Ausdruck* AusdruckNumId::Copy() const
{
    // The constructor takes no place, so Copy sets it afterwards, here and in the other node
    // types. Without it, errors from a copied tree would lose their position. The caller owns the
    // copy.
    auto* c = new AusdruckNumId(m_id);
    c->SetPlace(m_line, m_column);
    return c;
}

std::unique_ptr<Ausdruck> AusdruckNumId::Eval(EvalContext& context) const
{
    ScriptTable* table = context.GetCurrentTable();
    if (!table) {
        Fail(context, SE_UNDEFINED, "No current table for field #" + std::to_string(m_id));
        return nullptr;
    }
    std::string reason;
    std::unique_ptr<Ausdruck> value(table->GetFieldValue(m_id, reason));
    if (!value) {
        Fail(context, SE_UNDEFINED, "Field #" + std::to_string(m_id) + ": " + (reason.empty() ? "no value" : reason));
        return nullptr;
    }
    // Operators and callers rely on finished values, so a table that hands back an unevaluated
    // node is treated as a type error.
    if (!value->IsValue()) {
        Fail(context, SE_TYPE, "Field #" + std::to_string(m_id) + " gave no value");
        return nullptr;
    }
    return value;
}

void AusdruckNumId::AppendSource(std::string& out) const
{
    out += '#';
    out += std::to_string(m_id);
}

// ---- variables -------------------------------------------------------------------------------

Ausdruck* AusdruckVariable::Copy() const
{
    auto* c = new AusdruckVariable(m_name);
    c->SetPlace(m_line, m_column);
    return c;
}

std::unique_ptr<Ausdruck> AusdruckVariable::Eval(EvalContext& context) const
{
    Symbol* symbol = context.FindVariable(m_name);
    if (!symbol || !symbol->GetValue()) {
        Fail(context, SE_UNDEFINED, "Variable '" + m_name + "' has no value");
        return nullptr;
    }
    // A clone, so the caller can own the result and the variable keeps its value.
    return symbol->GetValue()->Clone();
}

Ausdruck* AusdruckIndex::Copy() const
{
    auto* c = new AusdruckIndex(m_name, m_key->Clone());
    c->SetPlace(m_line, m_column);
    return c;
}

std::unique_ptr<Ausdruck> AusdruckIndex::Eval(EvalContext& context) const
{
    DepthGuard guard(context);
    if (!guard.ok()) {
        FillPlace(context, *this);
        return nullptr;
    }
    // The key comes before the lookup, so a failing key is the error reported even if the variable
    // is unknown too.
    std::unique_ptr<Ausdruck> key = m_key->Eval(context);
    if (!key) {
        FillPlace(context, *this);
        return nullptr;
    }
    Symbol* symbol = context.FindVariable(m_name);
    SymbolElement* element = symbol ? symbol->FindElement(*key) : nullptr;
    if (!element || !element->value) {
        Fail(context, SE_UNDEFINED, "Element '" + m_name + "[" + key->GetValueText() + "]' has no value");
        return nullptr;
    }
    return element->value->Clone();
}

void AusdruckIndex::AppendSource(std::string& out) const
{
    out += m_name;
    out += '[';
    m_key->AppendSource(out);
    out += ']';
}

// ---- operators -------------------------------------------------------------------------------

namespace {
// Rows must follow the order of the operator codes, because FindOperatorInfo uses code - OP_OR as
// the index. The columns are code, symbol, precedence (higher binds tighter) and whether the
// operator is unary.
const AusdruckOperatorInfo Operators[] = {
    {OP_OR, "or", 1, false}, {OP_AND, "and", 2, false}, {OP_NOT, "not", 3, true}, {OP_EQ, "=", 4, false},
    {OP_NE, "<>", 4, false}, {OP_LT, "<", 4, false},    {OP_LE, "<=", 4, false},  {OP_GT, ">", 4, false},
    {OP_GE, ">=", 4, false}, {OP_ADD, "+", 5, false},   {OP_SUB, "-", 5, false},  {OP_MUL, "*", 6, false},
    {OP_DIV, "/", 6, false}, {OP_MOD, "%", 6, false},   {OP_NEG, "-", 7, true},
};
// Checks only the number of rows. A row in the wrong position is caught at run time, when
// FindOperatorInfo compares the codes and returns null.
static_assert(sizeof Operators / sizeof Operators[0] == OP_NEG - OP_OR + 1, "one row per operator code");
}   // namespace

const AusdruckOperatorInfo* FindOperatorInfo(int code)
{
    if (code < OP_OR || code > OP_NEG)
        return nullptr;
    const AusdruckOperatorInfo* info = &Operators[code - OP_OR];
    return info->code == code ? info : nullptr;
}

AusdruckOperator::AusdruckOperator(int code, Ausdruck* left, Ausdruck* right)
    : m_code(code), m_left(left), m_right(right)
{
}

AusdruckOperator::AusdruckOperator(int code, std::unique_ptr<Ausdruck> left, std::unique_ptr<Ausdruck> right)
    : m_code(code), m_left(std::move(left)), m_right(std::move(right))
{
}

Ausdruck* AusdruckOperator::Copy() const
{
    // Missing operands stay missing in the copy, so Eval reports it as invalid just like the
    // original.
    auto* c = new AusdruckOperator(m_code, m_left ? m_left->Clone() : nullptr, m_right ? m_right->Clone() : nullptr);
    c->SetPlace(m_line, m_column);
    return c;
}

int AusdruckOperator::Precedence() const
{
    const AusdruckOperatorInfo* info = FindOperatorInfo(m_code);
    return info ? info->precedence : 7;
}

// The tree holds no parentheses, so they are worked out from the precedences. A missing operand
// prints as "?", which lets an incomplete tree be shown.
void AusdruckOperator::AppendSource(std::string& out) const
{
    int p = Precedence();
    auto side = [&](const Ausdruck* e, bool right) {
        if (!e) {
            out += "?";
            return;
        }
        int q = e->Precedence();
        // Equal precedence on the right needs parentheses, or a - (b - c) would turn into a - b -
        // c; on the left, (a - b) - c can drop them. Comparisons, at level 4, get them on both
        // sides, so (a < b) = c keeps its shape.
        bool paren = right ? q <= p : (p == 4 ? q <= p : q < p);
        if (IsUnary(m_code))
            paren = q < p;
        if (paren)
            out += '(';
        e->AppendSource(out);
        if (paren)
            out += ')';
    };
    if (m_code == OP_NOT) {
        out += "not ";
        side(m_left.get(), false);
        return;
    }
    if (m_code == OP_NEG) {
        out += '-';
        // "- -1" must not read as a comment or another token: keep a blank before a sign.
        std::string inner;
        if (m_left)
            m_left->AppendSource(inner);
        // Level 5 is below 7, so the negation of a + b prints as -(a + b), while a double negation
        // prints as - -a.
        if (m_left && m_left->Precedence() < p) {
            out += '(';
            out += inner;
            out += ')';
        } else {
            if (!inner.empty() && inner[0] == '-')
                out += ' ';
            out += inner;
        }
        return;
    }
    side(m_left.get(), false);
    out += ' ';
    out += OperatorSymbol(m_code);
    out += ' ';
    side(m_right.get(), true);
}

std::unique_ptr<Ausdruck> AusdruckOperator::Eval(EvalContext& context) const
{
    DepthGuard guard(context);
    if (!guard.ok()) {
        FillPlace(context, *this);
        return nullptr;
    }
    // Checked before any operand is evaluated. Apply reads the right operand of a comparison
    // without a null check and depends on this.
    if (!IsValidCode(m_code) || !m_left || (!IsUnary(m_code) && !m_right)) {
        Fail(context, SE_TYPE, "Invalid operator");
        return nullptr;
    }
    std::unique_ptr<Ausdruck> left = m_left->Eval(context);
    if (!left) {
        FillPlace(context, *this);
        return nullptr;
    }
    // and / or look at the right side only when it decides the result.
    if (m_code == OP_AND || m_code == OP_OR) {
        // With x = 0, "x <> 0 and 10 / x > 1" gives 0 and never divides. The result is the number
        // 0 or 1, not one of the operands.
        bool l = AusdruckTruth(*left);
        if (m_code == OP_AND && !l)
            return std::make_unique<AusdruckLong>(0);
        if (m_code == OP_OR && l)
            return std::make_unique<AusdruckLong>(1);
        std::unique_ptr<Ausdruck> right = m_right->Eval(context);
        if (!right) {
            FillPlace(context, *this);
            return nullptr;
        }
        return std::make_unique<AusdruckLong>(AusdruckTruth(*right) ? 1 : 0);
    }
    std::unique_ptr<Ausdruck> right;
    if (!IsUnary(m_code)) {
        right = m_right->Eval(context);
        if (!right) {
            FillPlace(context, *this);
            return nullptr;
        }
    }
    return Apply(context, m_code, *left, right.get(), *this);
}

// Works on finished values only. Both sides are already evaluated here, so the skipping in and /
// or happens in Eval alone. The right value may be null for unary operators, and place is the node
// whose position an error gets.
std::unique_ptr<Ausdruck> AusdruckOperator::Apply(EvalContext& context, int code, const Ausdruck& left,
                                                  const Ausdruck* right, const Ausdruck& place)
{
    AusdruckKind kl = left.GetKind();
    AusdruckKind kr = right ? right->GetKind() : AusdruckKind::Empty;
    auto fail = [&](int err, const std::string& message) -> std::unique_ptr<Ausdruck> {
        context.SetError(err, message);
        FillPlace(context, place);
        return nullptr;
    };
    auto mismatch = [&]() {
        std::string m = std::string("Operator '") + OperatorSymbol(code) + "' cannot take " + KindName(kl);
        if (right)
            m += std::string(" and ") + KindName(kr);
        return fail(SE_TYPE, m);
    };

    switch (code) {
    case OP_NOT: return std::make_unique<AusdruckLong>(AusdruckTruth(left) ? 0 : 1);
    case OP_AND: return std::make_unique<AusdruckLong>(AusdruckTruth(left) && right && AusdruckTruth(*right) ? 1 : 0);
    case OP_OR: return std::make_unique<AusdruckLong>(AusdruckTruth(left) || (right && AusdruckTruth(*right)) ? 1 : 0);
    case OP_NEG:
        // Negated in 64 bits, because -2147483648 has no positive counterpart in 32; it wraps back
        // to itself.
        if (kl == AusdruckKind::Long)
            return std::make_unique<AusdruckLong>(Wrap32(-int64_t(static_cast<const AusdruckLong&>(left).GetValue())));
        if (kl == AusdruckKind::Double)
            return std::make_unique<AusdruckDouble>(-static_cast<const AusdruckDouble&>(left).GetValue());
        return mismatch();
    case OP_EQ: return std::make_unique<AusdruckLong>(AusdruckEqual(left, *right) ? 1 : 0);
    case OP_NE: return std::make_unique<AusdruckLong>(AusdruckEqual(left, *right) ? 0 : 1);
    case OP_LT:
    case OP_LE:
    case OP_GT:
    case OP_GE: {
        int cmp;
        if (IsNumericKind(kl) && IsNumericKind(kr)) {
            if (kl != AusdruckKind::Double && kr != AusdruckKind::Double) {
                int64_t a = IntegerOf(left), b = IntegerOf(*right);
                cmp = a < b ? -1 : (a > b ? 1 : 0);
            } else {
                double a = NumberOf(left), b = NumberOf(*right);
                cmp = a < b ? -1 : (a > b ? 1 : 0);
            }
        } else if (kl == AusdruckKind::String && kr == AusdruckKind::String) {
            const std::string& a = static_cast<const AusdruckString&>(left).GetValue();
            const std::string& b = static_cast<const AusdruckString&>(*right).GetValue();
            int c = a.compare(b);   // std::string compares as unsigned char
            cmp = c < 0 ? -1 : (c > 0 ? 1 : 0);
        } else {
            return mismatch();
        }
        bool r = code == OP_LT ? cmp < 0 : code == OP_LE ? cmp <= 0 : code == OP_GT ? cmp > 0 : cmp >= 0;
        return std::make_unique<AusdruckLong>(r ? 1 : 0);
    }
    case OP_ADD:
        // One text operand is enough to join: "a" + 1 gives "a1". Empty values and objects have no
        // place in a text and are refused.
        if (kl == AusdruckKind::String || kr == AusdruckKind::String) {
            if (kl == AusdruckKind::Empty || kr == AusdruckKind::Empty || kl == AusdruckKind::Object ||
                kr == AusdruckKind::Object)
                return mismatch();
            std::string text = left.GetValueText();
            std::string tail = right->GetValueText();
            // Checked before joining. The limit counts bytes, and a text of exactly that size
            // still passes.
            if (text.size() + tail.size() > context.GetTextLimit())
                return fail(SE_TOO_LONG, "Text longer than " + std::to_string(context.GetTextLimit()) + " bytes");
            text += tail;
            return std::make_unique<AusdruckString>(std::move(text));
        }
        [[fallthrough]];
    case OP_SUB: {
        if (!IsNumericKind(kl) || !IsNumericKind(kr))
            return mismatch();
        bool dl = kl == AusdruckKind::Datum, dr = kr == AusdruckKind::Datum;
        // Date minus date gives a number of days, and a whole number can be added to or taken from
        // a date: day 100 - 30 is day 70. Date + date, number - date and a Double next to a date
        // are refused.
        if (dl || dr) {
            if (kl == AusdruckKind::Double || kr == AusdruckKind::Double)
                return mismatch();
            int64_t a = IntegerOf(left), b = IntegerOf(*right);
            if (code == OP_SUB && dl && dr)
                return std::make_unique<AusdruckLong>(Wrap32(a - b));
            if (code == OP_SUB && dr)
                return mismatch();   // number - date
            if (code == OP_ADD && dl && dr)
                return mismatch();
            int64_t r = code == OP_ADD ? a + b : a - b;
            // Dates do not wrap as numbers do: day 10 - 20 gives -10 and fails instead of becoming
            // a day near the upper end.
            if (r < 0 || r > 0xFFFFFFFFLL)
                return fail(SE_TYPE, "Date out of range");
            return std::make_unique<AusdruckDatum>(static_cast<uint32_t>(r));
        }
        if (kl == AusdruckKind::Long && kr == AusdruckKind::Long) {
            int64_t a = IntegerOf(left), b = IntegerOf(*right);
            return std::make_unique<AusdruckLong>(Wrap32(code == OP_ADD ? a + b : a - b));
        }
        double a = NumberOf(left), b = NumberOf(*right);
        return MakeDouble(context, code == OP_ADD ? a + b : a - b, place);
    }
    case OP_MUL:
    case OP_DIV:
    case OP_MOD: {
        // The date test is needed beside IsNumericKind, which accepts dates.
        if (kl == AusdruckKind::Datum || kr == AusdruckKind::Datum || !IsNumericKind(kl) || !IsNumericKind(kr))
            return mismatch();
        if (kl == AusdruckKind::Long && kr == AusdruckKind::Long) {
            int64_t a = IntegerOf(left), b = IntegerOf(*right);
            if (code == OP_MUL)
                return std::make_unique<AusdruckLong>(Wrap32(a * b));
            if (b == 0)
                return fail(SE_DIVISION, "Division by zero");
            // Division cuts towards zero and the remainder takes the sign of the left side: -7 / 2
            // is -3 and -7 % 2 is -1. In 64 bits -2147483648 / -1 does not overflow; it wraps to
            // -2147483648 afterwards.
            return std::make_unique<AusdruckLong>(Wrap32(code == OP_DIV ? a / b : a % b));
        }
        double a = NumberOf(left), b = NumberOf(*right);
        if (code == OP_MUL)
            return MakeDouble(context, a * b, place);
        // Caught here so that the script gets the division error; MakeDouble would report the
        // infinity as a number out of range.
        if (b == 0)
            return fail(SE_DIVISION, "Division by zero");
        return MakeDouble(context, code == OP_DIV ? a / b : std::fmod(a, b), place);
    }
    default: return fail(SE_TYPE, "Invalid operator");
    }
}

// ---- function calls ----------------------------------------------------------------------------

Ausdruck* AusdruckFunction::Copy() const
{
    std::vector<std::unique_ptr<Ausdruck>> args;
    args.reserve(m_args.size());
    for (const auto& a : m_args)
        args.push_back(a->Clone());
    auto* c = new AusdruckFunction(m_name, std::move(args));
    c->SetPlace(m_line, m_column);
    return c;
}

std::unique_ptr<Ausdruck> AusdruckFunction::Eval(EvalContext& context) const
{
    DepthGuard guard(context);
    if (!guard.ok()) {
        FillPlace(context, *this);
        return nullptr;
    }
    std::vector<std::unique_ptr<Ausdruck>> values;
    values.reserve(m_args.size());
    // Arguments are evaluated from left to right and all before the call. The first failure ends
    // the loop, so the function is not called with an incomplete list.
    for (const auto& a : m_args) {
        std::unique_ptr<Ausdruck> v = a->Eval(context);
        if (!v) {
            FillPlace(context, *this);
            return nullptr;
        }
        values.push_back(std::move(v));
    }
    std::unique_ptr<Ausdruck> result = context.Call(m_name, values);
    // The error itself is left to Call; only the position of this node is added here.
    if (!result)
        FillPlace(context, *this);
    return result;
}

// Commas and the closing bracket delimit the arguments, so none needs parentheses of its own: f(a
// + b,c).
void AusdruckFunction::AppendSource(std::string& out) const
{
    out += m_name;
    out += '(';
    for (size_t i = 0; i < m_args.size(); ++i) {
        if (i)
            out += ',';
        m_args[i]->AppendSource(out);
    }
    out += ')';
}
