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

void Put8(std::vector<uint8_t>& b, uint8_t v) { b.push_back(v); }
void Put16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

int PutSymbol(std::vector<uint8_t>& b, CompileSymbolList& symbols, const std::string& text)
{
    int n = symbols.Add(text);
    if (n < 0)
        return -1;
    Put16(b, static_cast<uint32_t>(n));
    return 0;
}

enum Tag : uint8_t {
    TAG_LONG = 1, TAG_DOUBLE = 2, TAG_STRING = 3, TAG_DATUM = 4, TAG_EMPTY = 5,
    TAG_NUMID = 6, TAG_VARIABLE = 7, TAG_INDEX = 8, TAG_OPERATOR = 9, TAG_FUNCTION = 10
};
constexpr uint8_t CompileVersion = 1;
constexpr int MaxCompiledDepth = 200;
constexpr size_t MaxCompiledArgs = 64;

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

int64_t IntegerOf(const Ausdruck& a)
{
    if (a.GetKind() == AusdruckKind::Long)
        return static_cast<const AusdruckLong&>(a).GetValue();
    return static_cast<const AusdruckDatum&>(a).GetValue();
}

int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

const char* OperatorSymbol(int code)
{
    switch (code) {
    case OP_OR: return "or";
    case OP_AND: return "and";
    case OP_NOT: return "not";
    case OP_EQ: return "=";
    case OP_NE: return "<>";
    case OP_LT: return "<";
    case OP_LE: return "<=";
    case OP_GT: return ">";
    case OP_GE: return ">=";
    case OP_ADD: return "+";
    case OP_SUB: return "-";
    case OP_MUL: return "*";
    case OP_DIV: return "/";
    case OP_MOD: return "%";
    case OP_NEG: return "-";
    default: return "?";
    }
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

void FillPlace(EvalContext& context, const Ausdruck& node)
{
    if (node.GetLine() > 0)
        context.SetErrorPlace(node.GetLine(), node.GetColumn());
}

std::unique_ptr<Ausdruck> MakeDouble(EvalContext& context, double v, const Ausdruck& place)
{
    if (!std::isfinite(v)) {
        context.SetError(SE_TYPE, "Number out of range");
        FillPlace(context, place);
        return nullptr;
    }
    return std::make_unique<AusdruckDouble>(v);
}

} // namespace

// ---- Ausdruck ------------------------------------------------------------------------------

bool Ausdruck::IsNumber() const { return IsNumericKind(GetKind()); }

int Ausdruck::Fail(EvalContext& context, int code, const std::string& message) const
{
    context.SetError(code, message);
    FillPlace(context, *this);
    return code;
}

Ausdruck* Ausdruck::Evaluate(EvalContext* context)
{
    return EvaluateValue(*context).release();
}

std::unique_ptr<Ausdruck> Ausdruck::EvaluateValue(EvalContext& context)
{
    m_error = 0;
    context.ClearError();
    context.BeginStandaloneEvaluation();
    std::unique_ptr<Ausdruck> value = Eval(context);
    if (!value) {
        m_error = context.GetLastError().code ? context.GetLastError().code : SE_TYPE;
        return nullptr;
    }
    return value;
}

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

uint16_t Ausdruck::GetText(EvalContext* context) const
{
    if (!context)
        return EvalContext::NoString;
    return context->AddString(IsValue() ? GetValueText() : GetSourceText());
}

int Ausdruck::Compile(std::vector<uint8_t>& bytes, CompileSymbolList& symbols) const
{
    size_t mark = bytes.size();
    bytes.push_back(CompileVersion);
    if (CompileTo(bytes, symbols) != 0) {
        bytes.resize(mark);
        return -1;
    }
    return 0;
}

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
    case AusdruckKind::Empty:
        return true;
    default:
        return false;
    }
}

// ---- values --------------------------------------------------------------------------------

int AusdruckEmpty::CompileTo(std::vector<uint8_t>& bytes, CompileSymbolList&) const
{
    Put8(bytes, TAG_EMPTY);
    return 0;
}

void AusdruckLong::AppendSource(std::string& out) const { out += std::to_string(m_value); }

int AusdruckLong::CompileTo(std::vector<uint8_t>& bytes, CompileSymbolList&) const
{
    Put8(bytes, TAG_LONG);
    Put32(bytes, static_cast<uint32_t>(m_value));
    return 0;
}

void AusdruckDouble::AppendValue(std::string& out) const
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", m_value);
    for (char* p = buf; *p; ++p)
        if (*p == ',')
            *p = '.';
    out += buf;
}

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

int AusdruckDouble::CompileTo(std::vector<uint8_t>& bytes, CompileSymbolList&) const
{
    uint64_t bits;
    std::memcpy(&bits, &m_value, sizeof bits);
    Put8(bytes, TAG_DOUBLE);
    Put32(bytes, static_cast<uint32_t>(bits));
    Put32(bytes, static_cast<uint32_t>(bits >> 32));
    return 0;
}

AusdruckString::AusdruckString(const String& text) : m_text(text.GetS(), static_cast<size_t>(text.Length())) {}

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

int AusdruckString::CompileTo(std::vector<uint8_t>& bytes, CompileSymbolList& symbols) const
{
    Put8(bytes, TAG_STRING);
    return PutSymbol(bytes, symbols, m_text);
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
    char buf[48];
    std::snprintf(buf, sizeof buf, "date(%d,%d,%d)", d, m, y);
    out += buf;
}

int AusdruckDatum::CompileTo(std::vector<uint8_t>& bytes, CompileSymbolList&) const
{
    Put8(bytes, TAG_DATUM);
    Put32(bytes, m_day);
    return 0;
}

// ---- field -----------------------------------------------------------------------------------

Ausdruck* AusdruckNumId::Copy() const
{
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

int AusdruckNumId::CompileTo(std::vector<uint8_t>& bytes, CompileSymbolList&) const
{
    Put8(bytes, TAG_NUMID);
    Put32(bytes, static_cast<uint32_t>(m_id));
    return 0;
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
    return symbol->GetValue()->Clone();
}

int AusdruckVariable::CompileTo(std::vector<uint8_t>& bytes, CompileSymbolList& symbols) const
{
    Put8(bytes, TAG_VARIABLE);
    return PutSymbol(bytes, symbols, m_name);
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

int AusdruckIndex::CompileTo(std::vector<uint8_t>& bytes, CompileSymbolList& symbols) const
{
    Put8(bytes, TAG_INDEX);
    if (PutSymbol(bytes, symbols, m_name) != 0)
        return -1;
    return m_key->CompileTo(bytes, symbols);
}

// ---- operators -------------------------------------------------------------------------------

AusdruckOperator::AusdruckOperator(int code, Ausdruck* left, Ausdruck* right)
    : m_code(code), m_left(left), m_right(right)
{
}

AusdruckOperator::AusdruckOperator(int code, std::unique_ptr<Ausdruck> left, std::unique_ptr<Ausdruck> right)
    : m_code(code), m_left(std::move(left)), m_right(std::move(right))
{
}

bool AusdruckOperator::IsValidCode(int code) { return code >= OP_OR && code <= OP_NEG; }

Ausdruck* AusdruckOperator::Copy() const
{
    auto* c = new AusdruckOperator(m_code, m_left ? m_left->Clone() : nullptr, m_right ? m_right->Clone() : nullptr);
    c->SetPlace(m_line, m_column);
    return c;
}

int AusdruckOperator::Precedence() const
{
    switch (m_code) {
    case OP_OR: return 1;
    case OP_AND: return 2;
    case OP_NOT: return 3;
    case OP_EQ: case OP_NE: case OP_LT: case OP_LE: case OP_GT: case OP_GE: return 4;
    case OP_ADD: case OP_SUB: return 5;
    case OP_MUL: case OP_DIV: case OP_MOD: return 6;
    default: return 7;
    }
}

void AusdruckOperator::AppendSource(std::string& out) const
{
    int p = Precedence();
    auto side = [&](const Ausdruck* e, bool right) {
        if (!e) {
            out += "?";
            return;
        }
        int q = e->Precedence();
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

int AusdruckOperator::CompileTo(std::vector<uint8_t>& bytes, CompileSymbolList& symbols) const
{
    if (!IsValidCode(m_code) || !m_left || (!IsUnary(m_code) && !m_right))
        return -1;
    Put8(bytes, TAG_OPERATOR);
    Put8(bytes, static_cast<uint8_t>(m_code));
    if (m_left->CompileTo(bytes, symbols) != 0)
        return -1;
    if (!IsUnary(m_code))
        return m_right->CompileTo(bytes, symbols);
    return 0;
}

std::unique_ptr<Ausdruck> AusdruckOperator::Eval(EvalContext& context) const
{
    DepthGuard guard(context);
    if (!guard.ok()) {
        FillPlace(context, *this);
        return nullptr;
    }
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
    case OP_NOT:
        return std::make_unique<AusdruckLong>(AusdruckTruth(left) ? 0 : 1);
    case OP_AND:
        return std::make_unique<AusdruckLong>(AusdruckTruth(left) && right && AusdruckTruth(*right) ? 1 : 0);
    case OP_OR:
        return std::make_unique<AusdruckLong>(AusdruckTruth(left) || (right && AusdruckTruth(*right)) ? 1 : 0);
    case OP_NEG:
        if (kl == AusdruckKind::Long)
            return std::make_unique<AusdruckLong>(Wrap32(-int64_t(static_cast<const AusdruckLong&>(left).GetValue())));
        if (kl == AusdruckKind::Double)
            return std::make_unique<AusdruckDouble>(-static_cast<const AusdruckDouble&>(left).GetValue());
        return mismatch();
    case OP_EQ:
        return std::make_unique<AusdruckLong>(AusdruckEqual(left, *right) ? 1 : 0);
    case OP_NE:
        return std::make_unique<AusdruckLong>(AusdruckEqual(left, *right) ? 0 : 1);
    case OP_LT: case OP_LE: case OP_GT: case OP_GE: {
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
        if (kl == AusdruckKind::String || kr == AusdruckKind::String) {
            if (kl == AusdruckKind::Empty || kr == AusdruckKind::Empty || kl == AusdruckKind::Object || kr == AusdruckKind::Object)
                return mismatch();
            std::string text = left.GetValueText();
            std::string tail = right->GetValueText();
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
        if (dl || dr) {
            if (kl == AusdruckKind::Double || kr == AusdruckKind::Double)
                return mismatch();
            int64_t a = IntegerOf(left), b = IntegerOf(*right);
            if (code == OP_SUB && dl && dr)
                return std::make_unique<AusdruckLong>(Wrap32(a - b));
            if (code == OP_SUB && dr)
                return mismatch();          // number - date
            if (code == OP_ADD && dl && dr)
                return mismatch();
            int64_t r = code == OP_ADD ? a + b : a - b;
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
    case OP_MUL: case OP_DIV: case OP_MOD: {
        if (kl == AusdruckKind::Datum || kr == AusdruckKind::Datum || !IsNumericKind(kl) || !IsNumericKind(kr))
            return mismatch();
        if (kl == AusdruckKind::Long && kr == AusdruckKind::Long) {
            int64_t a = IntegerOf(left), b = IntegerOf(*right);
            if (code == OP_MUL)
                return std::make_unique<AusdruckLong>(Wrap32(a * b));
            if (b == 0)
                return fail(SE_DIVISION, "Division by zero");
            return std::make_unique<AusdruckLong>(Wrap32(code == OP_DIV ? a / b : a % b));
        }
        double a = NumberOf(left), b = NumberOf(*right);
        if (code == OP_MUL)
            return MakeDouble(context, a * b, place);
        if (b == 0)
            return fail(SE_DIVISION, "Division by zero");
        return MakeDouble(context, code == OP_DIV ? a / b : std::fmod(a, b), place);
    }
    default:
        return fail(SE_TYPE, "Invalid operator");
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
    for (const auto& a : m_args) {
        std::unique_ptr<Ausdruck> v = a->Eval(context);
        if (!v) {
            FillPlace(context, *this);
            return nullptr;
        }
        values.push_back(std::move(v));
    }
    std::unique_ptr<Ausdruck> result = context.Call(m_name, values);
    if (!result)
        FillPlace(context, *this);
    return result;
}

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

int AusdruckFunction::CompileTo(std::vector<uint8_t>& bytes, CompileSymbolList& symbols) const
{
    if (m_args.size() > MaxCompiledArgs)
        return -1;
    Put8(bytes, TAG_FUNCTION);
    if (PutSymbol(bytes, symbols, m_name) != 0)
        return -1;
    Put8(bytes, static_cast<uint8_t>(m_args.size()));
    for (const auto& a : m_args)
        if (a->CompileTo(bytes, symbols) != 0)
            return -1;
    return 0;
}

// ---- ReCompile -----------------------------------------------------------------------------

namespace {

class CompiledReader {
public:
    CompiledReader(const uint8_t* bytes, size_t length, CompileSymbolList* symbols, EvalContext* context)
        : m_bytes(bytes), m_length(length), m_symbols(symbols), m_context(context) {}

    std::unique_ptr<Ausdruck> ReadAll()
    {
        uint8_t version;
        if (!Get8(version))
            return nullptr;
        if (version != CompileVersion)
            return Fail("unknown version " + std::to_string(version));
        std::unique_ptr<Ausdruck> e = Node(0);
        if (!e)
            return nullptr;
        if (m_at != m_length)
            return Fail(std::to_string(m_length - m_at) + " bytes after the expression");
        return e;
    }

    const std::string& GetReason() const { return m_reason; }

private:
    std::unique_ptr<Ausdruck> Fail(const std::string& reason)
    {
        if (m_reason.empty())
            m_reason = reason;
        return nullptr;
    }

    bool Get8(uint8_t& v)
    {
        if (m_length - m_at < 1) {
            Fail("expression ends early at byte " + std::to_string(m_at));
            return false;
        }
        v = m_bytes[m_at++];
        return true;
    }
    bool Get16(uint32_t& v)
    {
        if (m_length - m_at < 2) {
            Fail("expression ends early at byte " + std::to_string(m_at));
            return false;
        }
        v = uint32_t(m_bytes[m_at]) | (uint32_t(m_bytes[m_at + 1]) << 8);
        m_at += 2;
        return true;
    }
    bool Get32(uint32_t& v)
    {
        if (m_length - m_at < 4) {
            Fail("expression ends early at byte " + std::to_string(m_at));
            return false;
        }
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(m_bytes[m_at + i]) << (8 * i);
        m_at += 4;
        return true;
    }
    const std::string* Symbol()
    {
        uint32_t n;
        if (!Get16(n))
            return nullptr;
        const std::string* s = m_symbols ? m_symbols->Get(n) : nullptr;
        if (!s)
            Fail("symbol " + std::to_string(n) + " is not in the symbol list");
        return s;
    }
    const std::string* Name()
    {
        const std::string* s = Symbol();
        if (!s)
            return nullptr;
        bool ok = !s->empty() && s->size() <= 255;
        for (size_t i = 0; ok && i < s->size(); ++i) {
            unsigned char c = static_cast<unsigned char>((*s)[i]);
            bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
            ok = letter || (i > 0 && c >= '0' && c <= '9');
        }
        if (!ok) {
            Fail("a symbol used as a name is not a name");
            return nullptr;
        }
        return s;
    }

    std::unique_ptr<Ausdruck> Node(int depth)
    {
        if (depth > MaxCompiledDepth)
            return Fail("expression nested too deeply");
        uint8_t tag;
        if (!Get8(tag))
            return nullptr;
        uint32_t v;
        switch (tag) {
        case TAG_LONG:
            if (!Get32(v))
                return nullptr;
            return std::make_unique<AusdruckLong>(static_cast<int32_t>(v));
        case TAG_DOUBLE: {
            uint32_t lo, hi;
            if (!Get32(lo) || !Get32(hi))
                return nullptr;
            uint64_t bits = uint64_t(lo) | (uint64_t(hi) << 32);
            double d;
            std::memcpy(&d, &bits, sizeof d);
            if (!std::isfinite(d))
                return Fail("a number that is not finite");
            return std::make_unique<AusdruckDouble>(d);
        }
        case TAG_STRING: {
            const std::string* s = Symbol();
            if (!s)
                return nullptr;
            return std::make_unique<AusdruckString>(*s);
        }
        case TAG_DATUM:
            if (!Get32(v))
                return nullptr;
            return std::make_unique<AusdruckDatum>(v);
        case TAG_EMPTY:
            return std::make_unique<AusdruckEmpty>();
        case TAG_NUMID:
            if (!Get32(v))
                return nullptr;
            if (static_cast<int32_t>(v) < 0)
                return Fail("negative field number");
            return std::make_unique<AusdruckNumId>(static_cast<int32_t>(v));
        case TAG_VARIABLE: {
            const std::string* s = Name();
            if (!s)
                return nullptr;
            return std::make_unique<AusdruckVariable>(*s);
        }
        case TAG_INDEX: {
            const std::string* s = Name();
            if (!s)
                return nullptr;
            std::unique_ptr<Ausdruck> key = Node(depth + 1);
            if (!key)
                return nullptr;
            return std::make_unique<AusdruckIndex>(*s, std::move(key));
        }
        case TAG_OPERATOR: {
            uint8_t code;
            if (!Get8(code))
                return nullptr;
            if (!AusdruckOperator::IsValidCode(code))
                return Fail("unknown operator " + std::to_string(code));
            std::unique_ptr<Ausdruck> left = Node(depth + 1);
            if (!left)
                return nullptr;
            std::unique_ptr<Ausdruck> right;
            if (!AusdruckOperator::IsUnary(code)) {
                right = Node(depth + 1);
                if (!right)
                    return nullptr;
            }
            return std::make_unique<AusdruckOperator>(code, std::move(left), std::move(right));
        }
        case TAG_FUNCTION: {
            const std::string* s = Name();
            if (!s)
                return nullptr;
            std::string name = *s;
            uint8_t count;
            if (!Get8(count))
                return nullptr;
            if (count > MaxCompiledArgs)
                return Fail("too many arguments");
            if (!m_context)
                return Fail("function '" + name + "' without a context");
            const BuiltinFunction* builtin = m_context->FindBuiltin(name);
            if (builtin) {
                if (builtin->needsFullRights && m_context->IsRestricted())
                    return Fail("function '" + name + "' is not allowed in a restricted script");
                if (count < builtin->minArgs || (builtin->maxArgs >= 0 && count > builtin->maxArgs))
                    return Fail("wrong number of arguments for '" + name + "'");
            } else if (!m_context->FindProcedure(name)) {
                return Fail("unknown function '" + name + "'");
            }
            std::vector<std::unique_ptr<Ausdruck>> args;
            for (uint8_t i = 0; i < count; ++i) {
                std::unique_ptr<Ausdruck> a = Node(depth + 1);
                if (!a)
                    return nullptr;
                args.push_back(std::move(a));
            }
            return std::make_unique<AusdruckFunction>(name, std::move(args));
        }
        default:
            return Fail("unknown node " + std::to_string(tag));
        }
    }

    const uint8_t* m_bytes;
    size_t m_length;
    size_t m_at = 0;
    CompileSymbolList* m_symbols;
    EvalContext* m_context;
    std::string m_reason;
};

} // namespace

Ausdruck* Ausdruck::ReCompile(const uint8_t* bytes, long length, CompileSymbolList* symbols, EvalContext* context)
{
    if (!bytes || length <= 0) {
        FileManager::SetError(FileManagerError::Damaged, "Compiled expression: no bytes");
        return nullptr;
    }
    CompiledReader reader(bytes, static_cast<size_t>(length), symbols, context);
    std::unique_ptr<Ausdruck> e = reader.ReadAll();
    if (!e) {
        FileManager::SetError(FileManagerError::Damaged, "Compiled expression: " + reader.GetReason());
        return nullptr;
    }
    return e.release();
}
