#pragma once
// Ausdruck: the script engine's expressions and values.
//
// One class tree serves both: values (AusdruckLong, AusdruckDouble, AusdruckString,
// AusdruckDatum, AusdruckObject, AusdruckEmpty) are expressions that evaluate to a copy of
// themselves; the other nodes (AusdruckNumId, AusdruckVariable, AusdruckIndex,
// AusdruckOperator, AusdruckFunction) compute a value in a context.
//
// Operations every expression has:
// - Evaluate (context): a new value that the caller deletes, or null when evaluation failed.
//   Then GetError() is the error code (ScriptErrorCode) and the context's GetLastError() has
//   the message and the place. Evaluation needs a context; a caller without one (a table
//   selection) makes a plain EvalContext and gives it the current table.
// - IsTrue (context): evaluates and tests the value: a number is true when not 0, a text when
//   not empty, a date when it is a date, an object always, no value never. 0 on error (with
//   GetError() set).
// - Copy: a deep copy (an object value shares its automation object).
// - Text forms: GetSourceText() is the expression as the grammar reads it again (texts in
//   double quotes, inner quotes doubled, parentheses where the precedence needs them);
//   GetValueText() is how a value reads when printed or joined to a text (a text as it is, a
//   number in decimal, a date "dd.mm.yyyy", an object "<object>", no value ""). GetText
//   (context) puts the form a person wants to see into the context's string table: the value
//   text for values, the source text for everything else; the caller releases the index with
//   EvalContext::decusecount.
// - Compile: appends the expression as bytes and its names and texts to a CompileSymbolList;
//   ReCompile builds the expression again from both. See README.md for the byte format.
//
// Operator codes (AusdruckOperator), fixed because selections are built with them in code:
//   3 or, 4 and, 5 not, 6 equal, 7 not equal, 8 less, 9 less or equal, 10 greater,
//   11 greater or equal, 12 plus, 13 minus, 14 times, 15 divided, 16 remainder, 17 negation.
#include "ScriptError.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class EvalContext;
class CompileSymbolList;
class AutomationObject;
class String;

enum class AusdruckKind : uint8_t {
    Empty,
    Long,
    Double,
    String,
    Datum,
    Object,   // values
    NumId,
    Variable,
    Index,
    Operator,
    Function   // computed
};

// The codes are in the compiled form (AusdruckCompiled.cpp): never change them.
enum AusdruckOperatorCode : uint8_t {
    OP_OR = 3,
    OP_AND = 4,
    OP_NOT = 5,
    OP_EQ = 6,
    OP_NE = 7,
    OP_LT = 8,
    OP_LE = 9,
    OP_GT = 10,
    OP_GE = 11,
    OP_ADD = 12,
    OP_SUB = 13,
    OP_MUL = 14,
    OP_DIV = 15,
    OP_MOD = 16,
    OP_NEG = 17
};

// What the engine knows of an operator, one row each in code order (Ausdruck.cpp): its
// symbol in the source, its precedence (higher binds closer; the source text puts parentheses
// by it) and whether it takes one value.
struct AusdruckOperatorInfo {
    AusdruckOperatorCode code;
    const char* symbol;
    int precedence;
    bool unary;
};
// The row of an operator code, or null for a code that is no operator.
const AusdruckOperatorInfo* FindOperatorInfo(int code);

class Ausdruck {
public:
    Ausdruck() = default;
    Ausdruck(const Ausdruck&) = delete;
    Ausdruck& operator=(const Ausdruck&) = delete;
    virtual ~Ausdruck() = default;

    virtual AusdruckKind GetKind() const = 0;
    bool IsValue() const { return GetKind() <= AusdruckKind::Object; }
    bool IsNumber() const;   // Long, Double or Datum

    Ausdruck* Evaluate(EvalContext* context);
    std::unique_ptr<Ausdruck> EvaluateValue(EvalContext& context);   // the same, owned
    int IsTrue(EvalContext* context);
    int GetError() const { return m_error; }

    virtual Ausdruck* Copy() const = 0;
    std::unique_ptr<Ausdruck> Clone() const { return std::unique_ptr<Ausdruck>(Copy()); }

    std::string GetSourceText() const;
    std::string GetValueText() const;
    uint16_t GetText(EvalContext* context) const;

    // 0, or -1 when the expression holds something that has no compiled form (an object
    // value) or a text longer than 65535 bytes.
    int Compile(std::vector<uint8_t>& bytes, CompileSymbolList& symbols) const;
    // Null when the bytes are damaged or name a symbol the list lacks, a function the context
    // does not know, or one that the context's rights refuse; the reason goes into the
    // calling thread's error slot (FileManager::ep). The context may be null (no function is
    // then accepted).
    static Ausdruck* ReCompile(const uint8_t* bytes, long length, CompileSymbolList* symbols, EvalContext* context);

    // Where the expression began in its script text (1-based; 0 when unknown).
    void SetPlace(int line, int column)
    {
        m_line = line;
        m_column = column;
    }
    int GetLine() const { return m_line; }
    int GetColumn() const { return m_column; }

    // Internal: the value or null with the error in the context; depth is checked by the
    // context. Public so that the node classes can call it on each other.
    virtual std::unique_ptr<Ausdruck> Eval(EvalContext& context) const = 0;
    virtual void AppendSource(std::string& out) const = 0;
    virtual void AppendValue(std::string& out) const { AppendSource(out); }
    virtual int CompileTo(std::vector<uint8_t>& bytes, CompileSymbolList& symbols) const = 0;
    // Binding strength for the source text: 1 or, 2 and, 3 not, 4 comparison, 5 sum,
    // 6 product, 7 sign, 9 operands.
    virtual int Precedence() const { return 9; }

protected:
    int Fail(EvalContext& context, int code, const std::string& message) const;

    int m_error = 0;
    int m_line = 0;
    int m_column = 0;
};

// ---- values ----------------------------------------------------------------------------

class AusdruckEmpty : public Ausdruck {
public:
    AusdruckKind GetKind() const override { return AusdruckKind::Empty; }
    Ausdruck* Copy() const override { return new AusdruckEmpty; }
    std::unique_ptr<Ausdruck> Eval(EvalContext&) const override { return std::make_unique<AusdruckEmpty>(); }
    void AppendSource(std::string& out) const override { out += "empty()"; }
    void AppendValue(std::string&) const override {}
    int CompileTo(std::vector<uint8_t>& bytes, CompileSymbolList& symbols) const override;
};

class AusdruckLong : public Ausdruck {
public:
    explicit AusdruckLong(int32_t value = 0) : m_value(value) {}
    AusdruckKind GetKind() const override { return AusdruckKind::Long; }
    int32_t GetValue() const { return m_value; }
    void SetValue(int32_t value) { m_value = value; }
    Ausdruck* Copy() const override { return new AusdruckLong(m_value); }
    std::unique_ptr<Ausdruck> Eval(EvalContext&) const override { return std::make_unique<AusdruckLong>(m_value); }
    void AppendSource(std::string& out) const override;
    int CompileTo(std::vector<uint8_t>& bytes, CompileSymbolList& symbols) const override;
    int Precedence() const override { return m_value < 0 ? 7 : 9; }

private:
    int32_t m_value;
};

class AusdruckDouble : public Ausdruck {
public:
    explicit AusdruckDouble(double value = 0) : m_value(value) {}
    AusdruckKind GetKind() const override { return AusdruckKind::Double; }
    double GetValue() const { return m_value; }
    Ausdruck* Copy() const override { return new AusdruckDouble(m_value); }
    std::unique_ptr<Ausdruck> Eval(EvalContext&) const override { return std::make_unique<AusdruckDouble>(m_value); }
    void AppendSource(std::string& out) const override;
    void AppendValue(std::string& out) const override;
    int CompileTo(std::vector<uint8_t>& bytes, CompileSymbolList& symbols) const override;
    int Precedence() const override { return m_value < 0 ? 7 : 9; }

private:
    double m_value;
};

class AusdruckString : public Ausdruck {
public:
    AusdruckString() = default;
    explicit AusdruckString(std::string text) : m_text(std::move(text)) {}
    explicit AusdruckString(const char* text) : m_text(text ? text : "") {}
    explicit AusdruckString(const String& text);
    AusdruckKind GetKind() const override { return AusdruckKind::String; }
    const std::string& GetValue() const { return m_text; }
    std::string& Value() { return m_text; }
    Ausdruck* Copy() const override { return new AusdruckString(m_text); }
    std::unique_ptr<Ausdruck> Eval(EvalContext&) const override { return std::make_unique<AusdruckString>(m_text); }
    void AppendSource(std::string& out) const override;
    void AppendValue(std::string& out) const override { out += m_text; }
    int CompileTo(std::vector<uint8_t>& bytes, CompileSymbolList& symbols) const override;

private:
    std::string m_text;
};

// A date as the day number of XDatum (0 = no date). Compares and counts with numbers.
class AusdruckDatum : public Ausdruck {
public:
    explicit AusdruckDatum(uint32_t dayNumber = 0) : m_day(dayNumber) {}
    AusdruckKind GetKind() const override { return AusdruckKind::Datum; }
    uint32_t GetValue() const { return m_day; }
    Ausdruck* Copy() const override { return new AusdruckDatum(m_day); }
    std::unique_ptr<Ausdruck> Eval(EvalContext&) const override { return std::make_unique<AusdruckDatum>(m_day); }
    void AppendSource(std::string& out) const override;
    void AppendValue(std::string& out) const override;
    int CompileTo(std::vector<uint8_t>& bytes, CompileSymbolList& symbols) const override;

private:
    uint32_t m_day;
};

// An automation object (shared: copies of the value refer to the same object).
class AusdruckObject : public Ausdruck {
public:
    explicit AusdruckObject(std::shared_ptr<AutomationObject> object) : m_object(std::move(object)) {}
    AusdruckKind GetKind() const override { return AusdruckKind::Object; }
    const std::shared_ptr<AutomationObject>& GetObject() const { return m_object; }
    Ausdruck* Copy() const override { return new AusdruckObject(m_object); }
    std::unique_ptr<Ausdruck> Eval(EvalContext&) const override { return std::make_unique<AusdruckObject>(m_object); }
    void AppendSource(std::string& out) const override { out += "<object>"; }
    int CompileTo(std::vector<uint8_t>& bytes, CompileSymbolList& symbols) const override { return -1; }

private:
    std::shared_ptr<AutomationObject> m_object;
};

// ---- computed ----------------------------------------------------------------------------

// Field `id` of the context's current table ("#2" in the grammar).
class AusdruckNumId : public Ausdruck {
public:
    explicit AusdruckNumId(int32_t fieldId) : m_id(fieldId) {}
    AusdruckKind GetKind() const override { return AusdruckKind::NumId; }
    int32_t GetFieldId() const { return m_id; }
    Ausdruck* Copy() const override;
    std::unique_ptr<Ausdruck> Eval(EvalContext& context) const override;
    void AppendSource(std::string& out) const override;
    int CompileTo(std::vector<uint8_t>& bytes, CompileSymbolList& symbols) const override;

private:
    int32_t m_id;
};

class AusdruckVariable : public Ausdruck {
public:
    explicit AusdruckVariable(std::string name) : m_name(std::move(name)) {}
    AusdruckKind GetKind() const override { return AusdruckKind::Variable; }
    const std::string& GetName() const { return m_name; }
    Ausdruck* Copy() const override;
    std::unique_ptr<Ausdruck> Eval(EvalContext& context) const override;
    void AppendSource(std::string& out) const override { out += m_name; }
    int CompileTo(std::vector<uint8_t>& bytes, CompileSymbolList& symbols) const override;

private:
    std::string m_name;
};

// An element of a variable: name[key].
class AusdruckIndex : public Ausdruck {
public:
    AusdruckIndex(std::string name, std::unique_ptr<Ausdruck> key) : m_name(std::move(name)), m_key(std::move(key)) {}
    AusdruckKind GetKind() const override { return AusdruckKind::Index; }
    const std::string& GetName() const { return m_name; }
    const Ausdruck* GetKey() const { return m_key.get(); }
    Ausdruck* Copy() const override;
    std::unique_ptr<Ausdruck> Eval(EvalContext& context) const override;
    void AppendSource(std::string& out) const override;
    int CompileTo(std::vector<uint8_t>& bytes, CompileSymbolList& symbols) const override;

private:
    std::string m_name;
    std::unique_ptr<Ausdruck> m_key;
};

// An operator with one value (not, negation: right is null) or two (FindOperatorInfo tells which).
// The node owns both sides.
class AusdruckOperator : public Ausdruck {
public:
    AusdruckOperator(int code, Ausdruck* left, Ausdruck* right);
    AusdruckOperator(int code, std::unique_ptr<Ausdruck> left, std::unique_ptr<Ausdruck> right);
    AusdruckKind GetKind() const override { return AusdruckKind::Operator; }
    int GetCode() const { return m_code; }
    const Ausdruck* GetLeft() const { return m_left.get(); }
    const Ausdruck* GetRight() const { return m_right.get(); }
    static bool IsValidCode(int code) { return FindOperatorInfo(code) != nullptr; }
    static bool IsUnary(int code)
    {
        const AusdruckOperatorInfo* info = FindOperatorInfo(code);
        return info && info->unary;
    }
    Ausdruck* Copy() const override;
    std::unique_ptr<Ausdruck> Eval(EvalContext& context) const override;
    void AppendSource(std::string& out) const override;
    int CompileTo(std::vector<uint8_t>& bytes, CompileSymbolList& symbols) const override;
    int Precedence() const override;

    // The operation on two values (right null for unary codes), as evaluation does it:
    // null with the error in the context.
    static std::unique_ptr<Ausdruck> Apply(EvalContext& context, int code, const Ausdruck& left, const Ausdruck* right,
                                           const Ausdruck& place);

private:
    int m_code;
    std::unique_ptr<Ausdruck> m_left;
    std::unique_ptr<Ausdruck> m_right;
};

// A call of a built-in function or a procedure with its value: name(args).
class AusdruckFunction : public Ausdruck {
public:
    AusdruckFunction(std::string name, std::vector<std::unique_ptr<Ausdruck>> args)
        : m_name(std::move(name)), m_args(std::move(args))
    {
    }
    AusdruckKind GetKind() const override { return AusdruckKind::Function; }
    const std::string& GetName() const { return m_name; }
    size_t GetArgCount() const { return m_args.size(); }
    const Ausdruck* GetArg(size_t i) const { return m_args[i].get(); }
    Ausdruck* Copy() const override;
    std::unique_ptr<Ausdruck> Eval(EvalContext& context) const override;
    void AppendSource(std::string& out) const override;
    int CompileTo(std::vector<uint8_t>& bytes, CompileSymbolList& symbols) const override;

private:
    std::string m_name;
    std::vector<std::unique_ptr<Ausdruck>> m_args;
};

// Values compared as the `=` operator does: same kind of value (numbers and dates count as
// one kind) and equal. Texts compare byte for byte; objects by identity.
bool AusdruckEqual(const Ausdruck& a, const Ausdruck& b);
// Truth of a value (see IsTrue).
bool AusdruckTruth(const Ausdruck& value);
