/*
 * Supplies the functions that scripts call by name and binds them to a context. A call reaches its
 * function through the Builtins table, which holds the allowed argument counts and the rights flag
 * beside the function pointer. The functions take evaluated arguments, convert them with helpers
 * such as TextArg and IntArg, and answer a new value. A null answer means an error or a pending
 * jump is recorded in the context, whereas an AusdruckEmpty means success without a value. The
 * functions keep no state of their own: errors, limits and the automation count live in the
 * EvalContext passed to them.
 */
#include "EvalContextFunc.h"

#include "DBParser.h"
#include "ScriptPlatform.h"
#include "ScriptTable.h"
#include "XDateTime.h"
#include "XDatum.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

using Args = std::vector<std::unique_ptr<Ausdruck>>;
using Result = std::unique_ptr<Ausdruck>;

// Lets a function record its error and leave in one statement. The null it returns is only
// meaningful because SetError ran first, so a function must not answer a bare null unless a helper
// has already set the error.
Result Fail(EvalContext& c, int code, const std::string& message)
{
    c.SetError(code, message);
    return nullptr;
}

// Narrows to 32 bits without a check, so a new caller has to bring the value into range first, as
// val does before it chooses between a long and a double.
Result Long(int64_t v)
{
    return std::make_unique<AusdruckLong>(static_cast<int32_t>(v));
}
Result Text(std::string s)
{
    return std::make_unique<AusdruckString>(std::move(s));
}
// The answer of a call that succeeded but has no value; null would be taken for a failure.
Result Nothing()
{
    return std::make_unique<AusdruckEmpty>();
}

// The text of a value for the text functions: texts as they are, numbers and dates as
// printed; objects and no value are refused.
bool TextArg(EvalContext& c, const Args& a, size_t i, const char* fn, std::string& out)
{
    // The caller must be sure that argument i exists, since a[i] is not checked against the size.
    // Messages count arguments from 1, hence the i + 1 below.
    AusdruckKind k = a[i]->GetKind();
    if (k == AusdruckKind::Object || k == AusdruckKind::Empty) {
        c.SetError(SE_TYPE, std::string(fn) + ": argument " + std::to_string(i + 1) + " must be a text");
        return false;
    }
    out = a[i]->GetValueText();
    return true;
}

// Reads a whole number from a long, a date (its day number) or a double, whose fraction is cut
// towards zero: 2.9 gives 2 and -2.9 gives -2. Texts are refused, not parsed; a script has to use
// val for that. On false the error is set and out is unchanged.
bool IntArg(EvalContext& c, const Args& a, size_t i, const char* fn, int64_t& out)
{
    const Ausdruck& v = *a[i];
    switch (v.GetKind()) {
    case AusdruckKind::Long: out = static_cast<const AusdruckLong&>(v).GetValue(); return true;
    case AusdruckKind::Datum: out = static_cast<const AusdruckDatum&>(v).GetValue(); return true;
    case AusdruckKind::Double: {
        double d = static_cast<const AusdruckDouble&>(v).GetValue();
        // Converting a double that does not fit into int64_t is undefined, so the range is tested
        // before the cast. NaN fails both comparisons and also ends in the error.
        if (d > -9.2e18 && d < 9.2e18) {
            out = static_cast<int64_t>(d);
            return true;
        }
        break;
    }
    default: break;
    }
    c.SetError(SE_TYPE, std::string(fn) + ": argument " + std::to_string(i + 1) + " must be a number");
    return false;
}

// Unlike IntArg this refuses dates and keeps fractions. A long fits into a double exactly, so
// nothing is lost on the way; integral tells the caller whether the argument was a long, which
// decides the type of its result. It is meaningful only when the function returns true.
bool NumberArg(EvalContext& c, const Args& a, size_t i, const char* fn, double& out, bool& integral)
{
    const Ausdruck& v = *a[i];
    integral = v.GetKind() != AusdruckKind::Double;
    switch (v.GetKind()) {
    case AusdruckKind::Long: out = static_cast<const AusdruckLong&>(v).GetValue(); return true;
    case AusdruckKind::Double: out = static_cast<const AusdruckDouble&>(v).GetValue(); return true;
    default:
        c.SetError(SE_TYPE, std::string(fn) + ": argument " + std::to_string(i + 1) + " must be a number");
        return false;
    }
}

// ---- texts ----

Result F_left(EvalContext& c, Args& a)
{
    std::string s;
    int64_t n;
    if (!TextArg(c, a, 0, "left", s) || !IntArg(c, a, 1, "left", n))
        return nullptr;
    if (n < 0)
        return Fail(c, SE_ARGUMENTS, "left: negative count");
    // A count beyond the length takes the whole text, so left("abc", 5) gives "abc".
    return Text(s.substr(0, static_cast<size_t>(n) < s.size() ? static_cast<size_t>(n) : s.size()));
}

Result F_right(EvalContext& c, Args& a)
{
    std::string s;
    int64_t n;
    if (!TextArg(c, a, 0, "right", s) || !IntArg(c, a, 1, "right", n))
        return nullptr;
    if (n < 0)
        return Fail(c, SE_ARGUMENTS, "right: negative count");
    // k is capped at the length because s.size() - k is unsigned and would otherwise wrap. For
    // right("Hello", 2) k is 2 and the text from offset 3 is "lo".
    size_t k = static_cast<size_t>(n) < s.size() ? static_cast<size_t>(n) : s.size();
    return Text(s.substr(s.size() - k));
}

Result F_mid(EvalContext& c, Args& a)
{
    std::string s;
    // Without a third argument the count stays at INT32_MAX, and substr stops at the end of the
    // text by itself.
    int64_t start, n = INT32_MAX;
    if (!TextArg(c, a, 0, "mid", s) || !IntArg(c, a, 1, "mid", start))
        return nullptr;
    if (a.size() > 2 && !IntArg(c, a, 2, "mid", n))
        return nullptr;
    if (start < 1)
        return Fail(c, SE_ARGUMENTS, "mid: the start counts from 1");
    if (n < 0)
        return Fail(c, SE_ARGUMENTS, "mid: negative count");
    // substr throws when its offset lies beyond the end, so a start past the last byte is answered
    // here with an empty text.
    if (static_cast<uint64_t>(start) > s.size())
        return Text(std::string());
    // Scripts count from 1, std::string from 0: mid("Hello", 2, 3) reads 3 bytes from offset 1 and
    // gives "ell".
    return Text(s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(n)));
}

// Counts bytes, as left, right, mid and instr do, so positions and lengths from these functions
// can be combined.
Result F_len(EvalContext& c, Args& a)
{
    std::string s;
    if (!TextArg(c, a, 0, "len", s))
        return nullptr;
    return Long(static_cast<int64_t>(s.size()));
}

Result F_instr(EvalContext& c, Args& a)
{
    std::string s, sub;
    int64_t start = 1;
    if (!TextArg(c, a, 0, "instr", s) || !TextArg(c, a, 1, "instr", sub))
        return nullptr;
    if (a.size() > 2 && !IntArg(c, a, 2, "instr", start))
        return nullptr;
    if (start < 1)
        return Fail(c, SE_ARGUMENTS, "instr: the start counts from 1");
    // A start one past the end is still allowed, because an empty part can be found there:
    // instr("abc", "", 4) gives 4. Anything further counts as not found.
    if (static_cast<uint64_t>(start) > s.size() + 1)
        return Long(0);
    // The result is a position in the whole text, not relative to start: instr("banana", "an", 3)
    // searches from offset 2, finds offset 3 and gives 4. That leaves 0 free to mean not found.
    size_t at = s.find(sub, static_cast<size_t>(start - 1));
    return Long(at == std::string::npos ? 0 : static_cast<int64_t>(at) + 1);
}

Result F_upper(EvalContext& c, Args& a)
{
    std::string s;
    if (!TextArg(c, a, 0, "upper", s))
        return nullptr;
    // Only the letters a to z change, independent of the locale; other bytes stay as they are, and
    // so does the length.
    for (char& ch : s)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    return Text(std::move(s));
}

Result F_lower(EvalContext& c, Args& a)
{
    std::string s;
    if (!TextArg(c, a, 0, "lower", s))
        return nullptr;
    for (char& ch : s)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    return Text(std::move(s));
}

Result F_trim(EvalContext& c, Args& a)
{
    std::string s;
    if (!TextArg(c, a, 0, "trim", s))
        return nullptr;
    // Only blanks and tabs are removed, so line breaks at either end stay. A text of nothing else
    // has no first position and is answered as empty before the length is calculated.
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return Text(std::string());
    size_t e = s.find_last_not_of(" \t");
    return Text(s.substr(b, e - b + 1));
}

Result F_str(EvalContext& c, Args& a)
{
    std::string s;
    if (!TextArg(c, a, 0, "str", s))
        return nullptr;
    return Text(std::move(s));
}

// Reads the number at the start of a text and ignores what follows, so "12 pieces" gives 12. Text
// without a leading number gives 0, not an error. The result is a long where the number has no
// fraction and fits, else a double.
Result F_val(EvalContext& c, Args& a)
{
    std::string s;
    if (!TextArg(c, a, 0, "val", s))
        return nullptr;
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    size_t start = i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        ++i;
    // Remembers the place after the sign, so that a sign alone is recognised below as no number.
    size_t digits = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i;
    bool real = false;
    // A point counts only when a digit follows: "3." stays the long 3, while ".5" is accepted
    // without a digit before the point and gives 0.5. Exponents are not read, so "1e5" gives 1.
    if (i < s.size() && s[i] == '.' && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '9') {
        real = true;
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
    }
    if (i == digits)
        return Long(0);
    std::string number = s.substr(start, i - start);
    if (!real) {
        long long v = 0;
        bool negative = number[0] == '-';
        bool big = false;
        for (size_t k = (number[0] == '-' || number[0] == '+') ? 1 : 0; k < number.size(); ++k) {
            v = v * 10 + (number[k] - '0');
            // Stopping as soon as the value exceeds 2147483648 keeps v far below the limit of long
            // long, however many digits the text has.
            if (v > 2147483648ll) {
                big = true;
                break;
            }
        }
        // The magnitude 2147483648 fits only with a minus sign: "-2147483648" stays a long, while
        // "2147483648" goes on to become a double.
        if (!big && (v <= 2147483647ll || (negative && v == 2147483648ll)))
            return Long(negative ? -v : v);
    }
    double d = std::strtod(number.c_str(), nullptr);
    // A very long row of digits makes strtod answer infinity, which is refused here so that it
    // does not enter the script's arithmetic.
    if (!std::isfinite(d))
        return Fail(c, SE_TYPE, "val: number out of range");
    return std::make_unique<AusdruckDouble>(d);
}

Result F_chr(EvalContext& c, Args& a)
{
    int64_t n;
    if (!IntArg(c, a, 0, "chr", n))
        return nullptr;
    if (n < 0 || n > 255)
        return Fail(c, SE_ARGUMENTS, "chr: code outside 0 to 255");
    // The result is one byte long for code 0 too, since the length is given explicitly and does
    // not depend on a terminator.
    return Text(std::string(1, static_cast<char>(n)));
}

Result F_asc(EvalContext& c, Args& a)
{
    std::string s;
    if (!TextArg(c, a, 0, "asc", s))
        return nullptr;
    // The cast to unsigned char keeps bytes above 127 positive, so asc(chr(200)) gives 200. An
    // empty text gives 0, the same as chr(0).
    return Long(s.empty() ? 0 : static_cast<unsigned char>(s[0]));
}

// ---- numbers ----

Result DivMod(EvalContext& c, Args& a, bool quotient)
{
    const char* fn = quotient ? "div" : "mod";
    double x, y;
    bool ix, iy;
    if (!NumberArg(c, a, 0, fn, x, ix) || !NumberArg(c, a, 1, fn, y, iy))
        return nullptr;
    // Two longs are calculated in whole numbers, cut towards zero, with the remainder taking the
    // sign of the first argument: div(-7, 2) gives -3 and mod(-7, 2) gives -1. The divisor must be
    // tested first, as integer division by zero is undefined.
    if (ix && iy) {
        int64_t p = static_cast<int64_t>(x), q = static_cast<int64_t>(y);
        if (q == 0)
            return Fail(c, SE_DIVISION, std::string(fn) + ": division by zero");
        int64_t r = quotient ? p / q : p % q;
        return Long(r);
    }
    if (y == 0)
        return Fail(c, SE_DIVISION, std::string(fn) + ": division by zero");
    // As soon as one argument is a double, div still cuts the fraction but mod keeps it: div(7.5,
    // 2) cuts 3.75 to 3, mod(7.5, 2) gives 1.5.
    double r = quotient ? std::trunc(x / y) : std::fmod(x, y);
    // A quotient that fits becomes a long, so div answers the same type for 7.5 as for 7. A larger
    // one stays a double; infinity and NaN fail this test and reach the error below.
    if (quotient && r >= -2147483648.0 && r <= 2147483647.0)
        return Long(static_cast<int64_t>(r));
    if (!std::isfinite(r))
        return Fail(c, SE_TYPE, std::string(fn) + ": number out of range");
    return std::make_unique<AusdruckDouble>(r);
}

Result F_div(EvalContext& c, Args& a)
{
    return DivMod(c, a, true);
}
Result F_mod(EvalContext& c, Args& a)
{
    return DivMod(c, a, false);
}

Result F_abs(EvalContext& c, Args& a)
{
    double x;
    bool ix;
    if (!NumberArg(c, a, 0, "abs", x, ix))
        return nullptr;
    if (ix)
        return Long(static_cast<int64_t>(std::fabs(x)));
    return std::make_unique<AusdruckDouble>(std::fabs(x));
}

// ---- dates ----

Result F_today(EvalContext&, Args&)
{
    XDatum d;
    d.SetLocal();
    return std::make_unique<AusdruckDatum>(d.GetValue());
}

Result F_now(EvalContext&, Args&)
{
    XDateTime now;
    now.SetCurrent();
    char buf[40];
    // Uses the "dd.mm.yyyy hh:mm:ss" form that ParseDateTimeText reads. The value is a text, so
    // day, month and year do not accept it; they need a date such as today gives.
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d", now.GetDay(), now.GetMonth(), now.GetYear(),
                  now.GetHour(), now.GetMinute(), now.GetSecond());
    return Text(buf);
}

Result F_date(EvalContext& c, Args& a)
{
    int64_t d, m, y;
    if (!IntArg(c, a, 0, "date", d) || !IntArg(c, a, 1, "date", m) || !IntArg(c, a, 2, "date", y))
        return nullptr;
    // An impossible date gives the date value 0, meaning no date, instead of an error: date(31, 2,
    // 2024) ends here. Month and year are tested before GetDaysOfMonth is called, so it gets only
    // values in range and the casts to int lose nothing.
    if (d < 1 || m < 1 || m > 12 || y < 1900 || y > 9999 ||
        d > XDatum::GetDaysOfMonth(static_cast<int>(m), static_cast<int>(y)))
        return std::make_unique<AusdruckDatum>(0);
    XDatum x(static_cast<int>(d), static_cast<int>(m), static_cast<int>(y));
    return std::make_unique<AusdruckDatum>(x.GetValue());
}

Result DatePart(EvalContext& c, Args& a, int part)
{
    const char* fn = part == 0 ? "day" : part == 1 ? "month" : "year";
    int64_t v;
    if (!IntArg(c, a, 0, fn, v))
        return nullptr;
    // The value 0 means no date and gives 0 for each part. The upper bound keeps the cast to
    // uint32_t below from turning a larger number into some other date.
    if (v <= 0 || v > 0xFFFFFFFFll)
        return Long(0);
    int d, m, y;
    XDatum::SplitValue(static_cast<uint32_t>(v), &d, &m, &y);
    return Long(part == 0 ? d : part == 1 ? m : y);
}

Result F_day(EvalContext& c, Args& a)
{
    return DatePart(c, a, 0);
}
Result F_month(EvalContext& c, Args& a)
{
    return DatePart(c, a, 1);
}
Result F_year(EvalContext& c, Args& a)
{
    return DatePart(c, a, 2);
}

// ---- context ----

Result F_empty(EvalContext&, Args&)
{
    return Nothing();
}

Result F_exists(EvalContext& c, Args& a)
{
    std::string name;
    if (!TextArg(c, a, 0, "exists", name))
        return nullptr;
    Symbol* s = c.FindVariable(name);
    // A variable that is known but has no value counts as missing. The lookup uses FindVariable
    // and not MakeVariable, so asking does not create the symbol.
    return Long(s && s->GetValue() ? 1 : 0);
}

Result F_errortext(EvalContext& c, Args&)
{
    return Text(c.GetCaughtError());
}

// Lets a script raise an error of its own. It takes the same path as a failing built-in function,
// with SE_USER as the code and the script's text as the message.
Result F_error(EvalContext& c, Args& a)
{
    std::string text;
    if (!TextArg(c, a, 0, "error", text))
        return nullptr;
    return Fail(c, SE_USER, text);
}

Result F_input(EvalContext& c, Args& a)
{
    if (!a.empty()) {
        std::string prompt;
        if (!TextArg(c, a, 0, "input", prompt))
            return nullptr;
        c.Output(prompt);
    }
    std::string line;
    // A failed read gives an empty text and not an error. In a context that is not interactive
    // Input fails at once, so the script goes on without waiting, though the prompt has been
    // written.
    if (c.Input(line) != 0)
        line.clear();
    // What the user types is cut to the text limit, whereas readfile refuses a longer text.
    if (line.size() > c.GetTextLimit())
        line.resize(c.GetTextLimit());
    return Text(std::move(line));
}

Result F_cmdline(EvalContext& c, Args&)
{
    return Text(c.GetName());
}

Result F_field(EvalContext& c, Args& a)
{
    int64_t n;
    if (!IntArg(c, a, 0, "field", n))
        return nullptr;
    // The number is checked before it is narrowed to int32_t, otherwise a large one could wrap and
    // name a different field.
    if (n < 0 || n > INT32_MAX)
        return Fail(c, SE_ARGUMENTS, "field: no such field number");
    // Builds the field expression for a number known only at run time and evaluates it at once; an
    // error it sets goes back to the script through the null answer.
    AusdruckNumId f(static_cast<int32_t>(n));
    return f.Eval(c);
}

// ---- automation ----

Result FromAutomation(EvalContext& c, AutomationValue& v)
{
    // Moves the text or object out of v, so the caller must not use v afterwards. Values from
    // outside are held to the engine's own rules here: no infinite numbers and no text above the
    // limit.
    switch (v.kind) {
    case AutomationValue::Empty: return Nothing();
    case AutomationValue::Long:
    case AutomationValue::Bool: return Long(v.l);
    case AutomationValue::Double:
        if (!std::isfinite(v.d))
            return Fail(c, SE_AUTOMATION, "The object answered a number out of range");
        return std::make_unique<AusdruckDouble>(v.d);
    case AutomationValue::Text:
        if (v.text.size() > c.GetTextLimit())
            return Fail(c, SE_TOO_LONG, "The object answered a text too long");
        return Text(std::move(v.text));
    // Dates arrive as text and not as a date value, so day, month and year cannot be applied to
    // them directly.
    case AutomationValue::Date: return Text(OleDateToText(v.d));
    case AutomationValue::Object:
        // A null object becomes the number 0, so a script can test for it and an AusdruckObject
        // made here holds a real object.
        if (!v.object)
            return Long(0);
        return std::make_unique<AusdruckObject>(std::move(v.object));
    }
    return Nothing();
}

AutomationValue ToAutomation(const Ausdruck& v)
{
    switch (v.GetKind()) {
    case AusdruckKind::Long: return AutomationValue::MakeLong(static_cast<const AusdruckLong&>(v).GetValue());
    case AusdruckKind::Double: return AutomationValue::MakeDouble(static_cast<const AusdruckDouble&>(v).GetValue());
    case AusdruckKind::String: return AutomationValue::MakeText(static_cast<const AusdruckString&>(v).GetValue());
    case AusdruckKind::Datum: {
        uint32_t day = static_cast<const AusdruckDatum&>(v).GetValue();
        // Automation counts days from an earlier start than XDatum, hence the 2: day number 1 is
        // passed as 3.0. The missing fraction means midnight. No date is passed as an empty value,
        // since 0 + 2 would name a real day.
        return day ? AutomationValue::MakeDate(double(day) + 2.0) : AutomationValue();
    }
    case AusdruckKind::Object: return AutomationValue::MakeObject(static_cast<const AusdruckObject&>(v).GetObject());
    default: return AutomationValue();
    }
}

// Shared path of invoke, propget and propset. a[0] is the object and a[1] the member name, which
// the minimum counts in Builtins guarantee; the rest is passed on in the script's order, so for
// propset the new value comes last.
Result CallObject(EvalContext& c, Args& a, AutomationCall kind, const char* fn)
{
    if (a[0]->GetKind() != AusdruckKind::Object || !static_cast<const AusdruckObject&>(*a[0]).GetObject())
        return Fail(c, SE_TYPE, std::string(fn) + ": the first argument is not an object");
    if (a[1]->GetKind() != AusdruckKind::String)
        return Fail(c, SE_TYPE, std::string(fn) + ": the member name must be a text");
    const std::string& member = static_cast<const AusdruckString&>(*a[1]).GetValue();
    std::vector<AutomationValue> values;
    for (size_t i = 2; i < a.size(); ++i)
        values.push_back(ToAutomation(*a[i]));
    AutomationValue result;
    std::string error;
    // Holds a reference of its own, so the object lives at least until the call returns.
    std::shared_ptr<AutomationObject> object = static_cast<const AusdruckObject&>(*a[0]).GetObject();
    if (object->Call(kind, member, values, result, error) != 0)
        return Fail(c, SE_AUTOMATION, std::string(fn) + " '" + member + "': " + (error.empty() ? "failed" : error));
    // Setting a property has no value for the script, so whatever the object put into result is
    // dropped.
    if (kind == AutomationCall::PropertyPut)
        return Nothing();
    return FromAutomation(c, result);
}

Result F_invoke(EvalContext& c, Args& a)
{
    return CallObject(c, a, AutomationCall::Method, "invoke");
}
Result F_propget(EvalContext& c, Args& a)
{
    return CallObject(c, a, AutomationCall::PropertyGet, "propget");
}
Result F_propset(EvalContext& c, Args& a)
{
    return CallObject(c, a, AutomationCall::PropertyPut, "propset");
}

Result F_initcom(EvalContext& c, Args&)
{
    AutomationProvider* p = c.GetAutomation();
    if (!p)
        return Fail(c, SE_AUTOMATION, "initcom: no automation on this system");
    std::string error;
    if (p->Initialize(error) != 0)
        return Fail(c, SE_AUTOMATION, "initcom: " + error);
    // Counts only successful starts. closecom uses this count to pair each Uninitialize with an
    // earlier Initialize, so the two must change together.
    c.AddComInit(1);
    return Long(1);
}

Result F_closecom(EvalContext& c, Args&)
{
    AutomationProvider* p = c.GetAutomation();
    // A closecom without a matching initcom does nothing and is not an error.
    if (p && c.GetComInitCount() > 0) {
        p->Uninitialize();
        c.AddComInit(-1);
    }
    return Nothing();
}

Result F_createinstance(EvalContext& c, Args& a)
{
    AutomationProvider* p = c.GetAutomation();
    if (!p)
        return Fail(c, SE_AUTOMATION, "createinstance: no automation on this system");
    if (a[0]->GetKind() != AusdruckKind::String)
        return Fail(c, SE_TYPE, "createinstance: the class name must be a text");
    const std::string& progId = static_cast<const AusdruckString&>(*a[0]).GetValue();
    std::shared_ptr<AutomationObject> object;
    std::string error;
    // Success without an object is treated as failure too, so the value given to the script is not
    // an empty object.
    if (p->CreateInstance(progId, object, error) != 0 || !object)
        return Fail(c, SE_AUTOMATION, "createinstance '" + progId + "': " + (error.empty() ? "failed" : error));
    return std::make_unique<AusdruckObject>(std::move(object));
}

// ---- programs and files ----

Result F_run(EvalContext& c, Args& a)
{
    std::string command, error;
    if (!TextArg(c, a, 0, "run", command))
        return nullptr;
    if (StartProgram(command, error) != 0)
        return Fail(c, SE_FILE, "run: " + error);
    return Long(1);
}

bool PathArg(EvalContext& c, Args& a, const char* fn, std::string& path)
{
    if (!TextArg(c, a, 0, fn, path))
        return false;
    // fopen reads its name up to the first zero byte, so a name with one inside would open a
    // different file from the one the script wrote.
    if (path.empty() || path.find('\0') != std::string::npos) {
        c.SetError(SE_ARGUMENTS, std::string(fn) + ": no file name");
        return false;
    }
    return true;
}

Result F_readfile(EvalContext& c, Args& a)
{
    std::string path;
    if (!PathArg(c, a, "readfile", path))
        return nullptr;
    // Binary mode passes the bytes on unchanged, line ends included, and lets the length match the
    // file.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return Fail(c, SE_FILE, "readfile: cannot open '" + path + "'");
    std::string text;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        // Tested before the block is appended, so the text held in memory does not pass the limit
        // even for a huge file.
        if (text.size() + n > c.GetTextLimit()) {
            std::fclose(f);
            return Fail(c, SE_TOO_LONG, "readfile: '" + path + "' is longer than the text limit");
        }
        text.append(buf, n);
    }
    // The error flag belongs to the stream and must be read before fclose. Without it a read that
    // broke off would look like the end of the file and give a shortened text.
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        return Fail(c, SE_FILE, "readfile: cannot read '" + path + "'");
    return Text(std::move(text));
}

Result WriteFile(EvalContext& c, Args& a, const char* fn, const char* mode)
{
    std::string path, text;
    if (!PathArg(c, a, fn, path) || !TextArg(c, a, 1, fn, text))
        return nullptr;
    FILE* f = std::fopen(path.c_str(), mode);
    if (!f)
        return Fail(c, SE_FILE, std::string(fn) + ": cannot open '" + path + "'");
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first so that it runs even after a failed fwrite. Its result counts as well,
    // because buffered bytes may be written only now and a full disk can show up here.
    ok = std::fclose(f) == 0 && ok;
    if (!ok)
        return Fail(c, SE_FILE, std::string(fn) + ": cannot write '" + path + "'");
    return Long(1);
}

Result F_writefile(EvalContext& c, Args& a)
{
    return WriteFile(c, a, "writefile", "wb");
}
Result F_appendfile(EvalContext& c, Args& a)
{
    return WriteFile(c, a, "appendfile", "ab");
}

Result F_fileexists(EvalContext& c, Args& a)
{
    std::string path;
    if (!PathArg(c, a, "fileexists", path))
        return nullptr;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f)
        std::fclose(f);
    return Long(f ? 1 : 0);
}

// Runs a script file in the same context, so it sees and changes the caller's variables. The whole
// text is parsed before RunProgram starts, and a syntax error is reported with the file's name in
// front.
Result F_execfile(EvalContext& c, Args& a)
{
    std::string path;
    if (!PathArg(c, a, "execfile", path))
        return nullptr;
    std::string text;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return Fail(c, SE_FILE, "execfile: cannot read '" + path + "'");
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        if (text.size() + n > static_cast<size_t>(DBScanner::MaxTextLength)) {
            std::fclose(f);
            return Fail(c, SE_TOO_LONG, "execfile: '" + path + "' is too long");
        }
        text.append(buf, n);
    }
    std::fclose(f);
    ScriptError syntax;
    std::unique_ptr<CommandBlock> program = DBParser::Parse(text, syntax);
    if (!program)
        return Fail(c, SE_SYNTAX, "execfile '" + path + "': " + syntax.Text());
    // Counts the file as one level of nesting, so a file that executes itself ends with SE_DEPTH
    // instead of exhausting the stack. EnterDepth sets that error itself; after a success
    // LeaveDepth has to follow on every path.
    if (!c.EnterDepth())
        return nullptr;
    ExecuteReturn r = c.RunProgram(*program);
    c.LeaveDepth();
    // quit ends only the executed file, and the caller goes on with 1. exit is meant for the whole
    // script, so it is left as an unwind for the calling statement to pass on, with null and no
    // error.
    switch (r) {
    case EXEC_OK:
    case EXEC_QUIT: return Long(1);
    case EXEC_EXIT: c.SetUnwind(EXEC_EXIT); return nullptr;
    default:
        // An error from the file is kept as it is. Only a stop that left none gets one here, so
        // that the null answer has a reason.
        if (!c.GetLastError().IsSet())
            c.SetError(SE_STOPPED, "The script was stopped");
        return nullptr;
    }
}

// The functions index their arguments without checking the count, so minArgs must cover each index
// used unconditionally. Names must be lower case for the lookup. The flag is what closes a
// function to restricted contexts: a new one that reaches files, programs or automation needs
// true.
const BuiltinFunction Builtins[] = {
    {"left", 2, 2, false, F_left, "(text,count)"},
    {"right", 2, 2, false, F_right, "(text,count)"},
    {"mid", 2, 3, false, F_mid, "(text,start,count)"},
    {"len", 1, 1, false, F_len, "(text)"},
    {"instr", 2, 3, false, F_instr, "(text,part,start)"},
    {"upper", 1, 1, false, F_upper, "(text)"},
    {"lower", 1, 1, false, F_lower, "(text)"},
    {"trim", 1, 1, false, F_trim, "(text)"},
    {"str", 1, 1, false, F_str, "(value)"},
    {"val", 1, 1, false, F_val, "(text)"},
    {"chr", 1, 1, false, F_chr, "(code)"},
    {"asc", 1, 1, false, F_asc, "(text)"},
    {"div", 2, 2, false, F_div, "(number,number)"},
    {"mod", 2, 2, false, F_mod, "(number,number)"},
    {"abs", 1, 1, false, F_abs, "(number)"},
    {"today", 0, 0, false, F_today, "()"},
    {"now", 0, 0, false, F_now, "()"},
    {"date", 3, 3, false, F_date, "(day,month,year)"},
    {"day", 1, 1, false, F_day, "(date)"},
    {"month", 1, 1, false, F_month, "(date)"},
    {"year", 1, 1, false, F_year, "(date)"},
    {"empty", 0, 0, false, F_empty, "()"},
    {"exists", 1, 1, false, F_exists, "(name)"},
    {"errortext", 0, 0, false, F_errortext, "()"},
    {"error", 1, 1, false, F_error, "(text)"},
    {"input", 0, 1, false, F_input, "(prompt)"},
    {"cmdline", 0, 0, false, F_cmdline, "()"},
    {"field", 1, 1, false, F_field, "(number)"},
    {"initcom", 0, 0, true, F_initcom, "()"},
    {"closecom", 0, 0, true, F_closecom, "()"},
    {"createinstance", 1, 1, true, F_createinstance, "(class)"},
    {"invoke", 2, -1, true, F_invoke, "(object,method,...)"},
    {"propget", 2, -1, true, F_propget, "(object,property,...)"},
    {"propset", 3, -1, true, F_propset, "(object,property,...,value)"},
    {"run", 1, 1, true, F_run, "(command)"},
    {"readfile", 1, 1, true, F_readfile, "(file)"},
    {"writefile", 2, 2, true, F_writefile, "(file,text)"},
    {"appendfile", 2, 2, true, F_appendfile, "(file,text)"},
    {"fileexists", 1, 1, true, F_fileexists, "(file)"},
    {"execfile", 1, 1, true, F_execfile, "(file)"},
};

}   // namespace

// size is only a hint that reserves room in the string table; no slots are created, and zero or
// less reserves nothing. It is capped at NoString because indexes are 16 bits wide and that value
// marks the absence of a text. The provider is set whatever the rights, as access to it is
// governed by the flags in Builtins.
EvalContextFunc::EvalContextFunc(const char* commandLine, int size, ScriptRights rights)
    : EvalContext(commandLine, rights)
{
    if (size > 0)
        m_strings.reserve(static_cast<size_t>(size < NoString ? size : NoString));
    RegisterBuiltins(Builtins, sizeof Builtins / sizeof Builtins[0]);
    SetAutomation(CreateDefaultAutomationProvider());
}

EvalContextFunc::~EvalContextFunc() = default;

// Gives access to the table without a context. The array is static, so the pointer stays valid for
// the whole run and must not be freed; count is overwritten.
const BuiltinFunction* EvalContextFunc::GetBuiltinTable(size_t& count)
{
    count = sizeof Builtins / sizeof Builtins[0];
    return Builtins;
}
