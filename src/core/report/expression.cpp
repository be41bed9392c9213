/*
 * Compiles expression text into a tree of nodes and computes its value from a record, from
 * variables and from running aggregates. Expression::compile() runs a recursive-descent Parser,
 * which also lists the aggregate nodes it makes in m_aggregates. accumulate() updates the state
 * held in those nodes from one record, evaluate() walks the tree and reads that state, and reset()
 * clears it for the next run of records. A record therefore counts in an aggregate's result only
 * if accumulate() had it before evaluate() is called. An invalid QVariant stands for "no value"
 * throughout, while errors in the text throw Error from compile().
 */
#include "expression.h"

#include "decimal.h"
#include <tabulon/tabulonerror.h>

#include <cmath>
#include <limits>
#include <optional>

namespace Tabulon {

// One step of the tree, owning its operands through a and b. m_aggregates points to nodes by raw
// pointer, which works because moving a unique_ptr while the tree is built leaves the node at its
// address.
struct Expression::Node
{
    enum Kind { Constant, Field, Variable, Negate, Add, Sub, Mul, Div, Sum, Average, Count, Min, Max };
    Kind kind = Constant;
    QVariant value;          // Constant
    int index = -1;          // Field, Variable; the field of an aggregate over a plain field
    std::unique_ptr<Node> a; // operand; an aggregate's expression
    std::unique_ptr<Node> b;
    // Aggregate state: integers add up exactly, apart from floating-point values
    Decimal::Int128 exactSum = 0;
    // Holds only the values that are not integers; total() adds exactSum to it.
    double sum = 0;
    bool inexact = false; // a value that is no integer was added
    qint64 count = 0;
    std::optional<double> extreme;
};

namespace {

// Gives a value as a finite double, or nothing when it is invalid, null, not convertible, infinite
// or NaN. Text that reads as a number converts, so "12" gives 12.
std::optional<double> number(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    if (v.typeId() == qMetaTypeId<Decimal>()) {
        const double d = v.value<Decimal>().toDouble();
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

/** The value of an integer type exactly; nothing for any other value. */
std::optional<Decimal::Int128> integer(const QVariant &v)
{
    if (v.isNull()) // a driver's empty value keeps its column's type
        return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong: return Decimal::Int128(v.toLongLong());
    // Unsigned types need their own conversion: a 64-bit value above the signed maximum would turn
    // negative through toLongLong(), whereas Int128 holds both ranges.
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong: return Decimal::Int128(v.toULongLong());
    default: break;
    }
    if (v.typeId() == qMetaTypeId<Decimal>())
        return v.value<Decimal>().toInteger();
    return std::nullopt;
}

// Each grammar level calls the next tighter one: parseAdd(), parseMul(), parseUnary(),
// parsePrimary(). All share m_pos, which each leaves just after the text it used. The lookup, the
// variable names and the aggregate list are held by reference and must outlive the parser; the
// names are expected in upper case.
class Parser
{
public:
    Parser(const QString &text, const Expression::FieldLookup &fields, const QStringList &variables,
           std::vector<Expression::Node *> &aggregates)
        : m_text(text),
          m_fields(fields),
          m_variables(variables),
          m_aggregates(aggregates)
    {
    }

    std::unique_ptr<Expression::Node> parseAll()
    {
        auto node = parseAdd();
        skipBlanks();
        // Text left over after a complete expression is an error: "1 2" parses the 1 and then
        // fails on '2'.
        if (m_pos < m_text.size())
            fail(QStringLiteral("unexpected '%1'").arg(m_text.mid(m_pos)));
        return node;
    }

private:
    using Node = Expression::Node;

    [[noreturn]] void fail(const QString &what) const
    {
        throw Error(QStringLiteral("Expression '%1': %2").arg(m_text, what));
    }

    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }

    // Steps over c if it comes next after blanks. The blanks stay skipped even when c is not
    // there.
    bool take(QChar c)
    {
        skipBlanks();
        if (m_pos < m_text.size() && m_text.at(m_pos) == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    static std::unique_ptr<Node> binary(Node::Kind k, std::unique_ptr<Node> a, std::unique_ptr<Node> b)
    {
        auto n = std::make_unique<Node>();
        n->kind = k;
        n->a = std::move(a);
        n->b = std::move(b);
        return n;
    }

    // The loop makes operators of one level group from the left: "10-4-3" becomes (10-4)-3 = 3.
    // Since each operand comes from parseMul(), "2+3*4" gives 14.
    std::unique_ptr<Node> parseAdd()
    {
        auto left = parseMul();
        while (true) {
            if (take(QLatin1Char('+')))
                left = binary(Node::Add, std::move(left), parseMul());
            else if (take(QLatin1Char('-')))
                left = binary(Node::Sub, std::move(left), parseMul());
            else
                return left;
        }
    }

    std::unique_ptr<Node> parseMul()
    {
        auto left = parseUnary();
        while (true) {
            if (take(QLatin1Char('*')))
                left = binary(Node::Mul, std::move(left), parseUnary());
            else if (take(QLatin1Char('/')))
                left = binary(Node::Div, std::move(left), parseUnary());
            else
                return left;
        }
    }

    // Signs bind tighter than "*" and "/" and may repeat, so "--2" is 2. A plus sign makes no node
    // and leaves its operand as it is, text included.
    std::unique_ptr<Node> parseUnary()
    {
        if (take(QLatin1Char('-'))) {
            auto n = std::make_unique<Node>();
            n->kind = Node::Negate;
            n->a = parseUnary();
            return n;
        }
        if (take(QLatin1Char('+')))
            return parseUnary();
        return parsePrimary();
    }

    std::unique_ptr<Node> fieldNode(const QString &name)
    {
        // A negative index means the name is unknown; with no lookup function every field name is
        // refused.
        const int index = m_fields ? m_fields(name) : -1;
        if (index < 0)
            fail(QStringLiteral("unknown field '%1'").arg(name));
        auto n = std::make_unique<Node>();
        n->kind = Node::Field;
        n->index = index;
        return n;
    }

    std::unique_ptr<Node> parsePrimary()
    {
        skipBlanks();
        if (m_pos >= m_text.size())
            fail(QStringLiteral("value missing at the end"));
        const QChar c = m_text.at(m_pos);
        if (c == QLatin1Char('(')) {
            ++m_pos;
            // Starting again at the loosest level lets the parentheses hold a whole expression.
            auto n = parseAdd();
            if (!take(QLatin1Char(')')))
                fail(QStringLiteral("')' missing"));
            return n;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            ++m_pos;
            QString s;
            while (true) {
                if (m_pos >= m_text.size())
                    fail(QStringLiteral("text not closed"));
                const QChar d = m_text.at(m_pos++);
                if (d == c) {
                    // A doubled quote stands for one quote within the text, so 'it''s' gives it's.
                    // The other kind of quote needs no doubling.
                    if (m_pos < m_text.size() && m_text.at(m_pos) == c) {
                        s.append(c);
                        ++m_pos;
                        continue;
                    }
                    break;
                }
                s.append(d);
            }
            auto n = std::make_unique<Node>();
            // The kind stays at its default, Constant.
            n->value = s;
            return n;
        }
        // Brackets take everything up to the first "]" as the field's name, blanks and operators
        // included. Variables are not looked at, so this also reaches a field that shares a
        // variable's name.
        if (c == QLatin1Char('[')) {
            const qsizetype end = m_text.indexOf(QLatin1Char(']'), m_pos + 1);
            if (end < 0)
                fail(QStringLiteral("']' missing"));
            const QString name = m_text.mid(m_pos + 1, end - m_pos - 1);
            m_pos = end + 1;
            return fieldNode(name);
        }
        if (c.isDigit() || c == QLatin1Char('.')) {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && (m_text.at(m_pos).isDigit() || m_text.at(m_pos) == QLatin1Char('.')))
                ++m_pos;
            if (m_pos < m_text.size()
                && (m_text.at(m_pos) == QLatin1Char('e') || m_text.at(m_pos) == QLatin1Char('E'))) {
                qsizetype p = m_pos + 1;
                if (p < m_text.size() && (m_text.at(p) == QLatin1Char('+') || m_text.at(p) == QLatin1Char('-')))
                    ++p;
                // The "e" belongs to the number only if a digit follows it, after an optional
                // sign: "2e3" is 2000, while in "2e" the number ends at 2 and the "e" is left for
                // the caller.
                if (p < m_text.size() && m_text.at(p).isDigit()) {
                    m_pos = p;
                    while (m_pos < m_text.size() && m_text.at(m_pos).isDigit())
                        ++m_pos;
                }
            }
            bool ok = false;
            const double d = m_text.mid(start, m_pos - start).toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("bad number '%1'").arg(m_text.mid(start, m_pos - start)));
            auto n = std::make_unique<Node>();
            n->value = d;
            return n;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size()
                   && (m_text.at(m_pos).isLetterOrNumber() || m_text.at(m_pos) == QLatin1Char('_')
                       || m_text.at(m_pos) == QLatin1Char('.')))
                ++m_pos;
            const QString word = m_text.mid(start, m_pos - start);
            const qsizetype afterWord = m_pos;
            skipBlanks();
            // A word followed by "(" is a function even with blanks between, and parseFunction()
            // expects m_pos to stand on that parenthesis. Otherwise m_pos goes back to the end of
            // the word.
            if (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char('('))
                return parseFunction(word);
            m_pos = afterWord;
            // Variables come before fields. The exact search uses the upper-cased word; the loop
            // below catches names that match only by case-insensitive comparison.
            const int var = int(m_variables.indexOf(word.toUpper()));
            if (var < 0) {
                for (qsizetype i = 0; i < m_variables.size(); ++i)
                    if (m_variables.at(i).compare(word, Qt::CaseInsensitive) == 0)
                        return variableNode(int(i));
                return fieldNode(word);
            }
            return variableNode(var);
        }
        fail(QStringLiteral("unexpected '%1'").arg(m_text.mid(m_pos)));
    }

    static std::unique_ptr<Node> variableNode(int index)
    {
        auto n = std::make_unique<Node>();
        n->kind = Node::Variable;
        n->index = index;
        return n;
    }

    // Parses an aggregate call. It first finds where the argument ends, then takes the argument as
    // one field if the lookup knows it, and as an expression of its own otherwise.
    std::unique_ptr<Node> parseFunction(const QString &name)
    {
        const QString upper = name.toUpper();
        Node::Kind kind;
        if (upper == QLatin1String("SUM"))
            kind = Node::Sum;
        else if (upper == QLatin1String("AVERAGE") || upper == QLatin1String("AVG"))
            kind = Node::Average;
        else if (upper == QLatin1String("COUNT"))
            kind = Node::Count;
        else if (upper == QLatin1String("MIN"))
            kind = Node::Min;
        else if (upper == QLatin1String("MAX"))
            kind = Node::Max;
        else
            fail(QStringLiteral("unknown function '%1'").arg(name));

        // The argument runs to the matching parenthesis; quoted text may hold any.
        // A field name need not be balanced ("a(b"), so when the balanced text
        // names no field, every later ')' is tried as the end of a field name.
        const qsizetype open = m_pos;
        qsizetype p = open + 1;
        int depth = 1;
        QChar quote;
        // In SUM(a*(b+c)) the depth goes 1, 2, 1, 0 and the scan stops at the last ")".
        // Parentheses within quotes are not counted; a doubled quote closes and reopens the text,
        // which comes to the same.
        for (; p < m_text.size(); ++p) {
            const QChar c = m_text.at(p);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                quote = c;
            } else if (c == QLatin1Char('(')) {
                ++depth;
            } else if (c == QLatin1Char(')') && --depth == 0) {
                break;
            }
        }
        const bool balanced = depth == 0;
        qsizetype end = balanced ? p : -1;
        int field = -1;
        // The whole argument is tried as a field name first, so a field named "unit-price" is
        // found in SUM(unit-price) instead of being read as a subtraction.
        if (balanced && m_fields)
            field = m_fields(m_text.mid(open + 1, end - open - 1).trimmed());
        if (field < 0 && m_fields) {
            // For a field named "a(b", the text SUM(a(b) never gets back to depth 0, but the
            // candidate up to its ")" is a known field. The first candidate that names a field
            // sets the end; if none does, the balanced end stands, if there was one.
            for (qsizetype q = m_text.indexOf(QLatin1Char(')'), open + 1); q >= 0;
                 q = m_text.indexOf(QLatin1Char(')'), q + 1)) {
                const QString candidate = m_text.mid(open + 1, q - open - 1).trimmed();
                if (!candidate.isEmpty() && (field = m_fields(candidate)) >= 0) {
                    end = q;
                    break;
                }
            }
        }
        if (end < 0)
            fail(QStringLiteral("')' missing after %1(").arg(name));
        const QString argument = m_text.mid(open + 1, end - open - 1);
        // The outer parser moves past the call now, since the argument is parsed from its own copy
        // of the text.
        m_pos = end + 1;

        auto n = std::make_unique<Node>();
        n->kind = kind;
        const QString trimmed = argument.trimmed();
        if (trimmed.isEmpty()) {
            // Only COUNT may have an empty argument. Its operand then stays null, which
            // accumulate() takes as "count every record".
            if (kind != Node::Count)
                fail(QStringLiteral("%1 needs a field").arg(name));
        } else {
            if (field >= 0) {
                // The field becomes an operand node, so accumulate() and collectFields() reach it
                // through a, as they do any other argument.
                n->a = std::make_unique<Node>();
                n->a->kind = Node::Field;
                n->a->index = field;
            } else {
                // The inner parser shares m_aggregates, so aggregates nested in the argument are
                // accumulated too.
                Parser inner(argument, m_fields, m_variables, m_aggregates);
                try {
                    n->a = inner.parseAll();
                } catch (const Error &) {
                    // The inner error knows only the argument's text. It is replaced by one that
                    // quotes the full expression and names the whole argument, so SUM(a+) reports
                    // 'a+' as the unknown field.
                    fail(QStringLiteral("unknown field '%1'").arg(trimmed));
                }
            }
        }
        // Added after its argument was parsed, so a nested aggregate stands before the one around
        // it and accumulate() visits it first.
        m_aggregates.push_back(n.get());
        return n;
    }

    QString m_text;
    qsizetype m_pos = 0;
    const Expression::FieldLookup &m_fields;
    const QStringList &m_variables;
    std::vector<Expression::Node *> &m_aggregates;
};

/** Digits after the point of an average of integers: enough for any mask to round it right. */
constexpr int AverageDigits = 30;

/** A sum with a floating-point value in it, as a double. */
double total(const Expression::Node &n)
{
    // A sum of floating-point values alone is left exactly as they added up.
    return n.exactSum == 0 ? n.sum : double(n.exactSum) + n.sum;
}

/** A sum: exact while every value was an integer (a 64-bit one, or a Decimal beyond), else a double. */
QVariant sumOf(const Expression::Node &n)
{
    // A single value that is no integer makes the whole sum a double.
    if (n.inexact)
        return total(n);
    // The comparison is made in 128 bits, so a sum one above the qint64 maximum is seen as too
    // large and not wrapped. With no values added the sum is 0, whereas an average, minimum or
    // maximum then has no value.
    if (n.exactSum >= std::numeric_limits<qint64>::min() && n.exactSum <= std::numeric_limits<qint64>::max())
        return QVariant(qlonglong(n.exactSum));
    return QVariant::fromValue(Decimal::fromInteger(n.exactSum));
}

// Computes a node's value by recursion. Aggregates return what accumulate() has gathered and do
// not look at the record given here.
QVariant eval(const Expression::Node &n, const Expression::Record &record, const Expression::VariableValue &vars)
{
    using N = Expression::Node;
    switch (n.kind) {
    case N::Constant: return n.value;
    // An index beyond the record's end gives no value instead of reading past it.
    case N::Field: return n.index >= 0 && size_t(n.index) < record.size() ? record[size_t(n.index)] : QVariant();
    case N::Variable: return vars ? vars(n.index) : QVariant();
    case N::Negate: {
        const auto a = number(eval(*n.a, record, vars));
        return a ? QVariant(-*a) : QVariant();
    }
    case N::Add:
    case N::Sub:
    case N::Mul:
    case N::Div: {
        const QVariant va = eval(*n.a, record, vars);
        const QVariant vb = eval(*n.b, record, vars);
        // With text on either side "+" joins: 'No. ' + 5 gives "No. 5" and '1' + 2 gives "12". The
        // other operators turn text into numbers, so '3' * 2 is 6. The test must come before
        // number(), which would lose the text.
        if (n.kind == N::Add && (va.typeId() == QMetaType::QString || vb.typeId() == QMetaType::QString))
            return va.toString() + vb.toString();
        const auto a = number(va);
        const auto b = number(vb);
        // A missing operand makes the whole result missing; it does not count as 0.
        if (!a || !b)
            return QVariant();
        switch (n.kind) {
        case N::Add: return *a + *b;
        case N::Sub: return *a - *b;
        case N::Mul: return *a * *b;
        // Division is done in doubles, so 7/2 is 3.5; dividing by zero gives no value.
        default: return *b == 0 ? QVariant() : QVariant(*a / *b);
        }
    }
    case N::Sum: return sumOf(n);
    case N::Average: {
        if (!n.count)
            return QVariant();
        // Integers: the exact sum over the count, with more digits than any mask prints.
        if (!n.inexact)
            return QVariant::fromValue(Decimal::quotient(n.exactSum, n.count, AverageDigits));
        return QVariant(total(n) / double(n.count));
    }
    case N::Count: return double(n.count);
    case N::Min:
    case N::Max: return n.extreme ? QVariant(*n.extreme) : QVariant();
    }
    return QVariant();
}

// Collects field indexes from left to right, those in aggregate arguments included. Repeats are
// kept: a + SUM(b) + a lists a, b, a.
void collectFields(const Expression::Node *n, std::vector<int> &out)
{
    if (!n)
        return;
    if (n->kind == Expression::Node::Field && n->index >= 0)
        out.push_back(n->index);
    collectFields(n->a.get(), out);
    collectFields(n->b.get(), out);
}

} // namespace

// Defined here because destroying the tree needs the complete Node type, which this file defines.
Expression::~Expression() = default;

std::unique_ptr<Expression> Expression::compile(const QString &text, const FieldLookup &fields,
                                                const QStringList &variables)
{
    std::unique_ptr<Expression> e(new Expression);
    e->m_text = text;
    // Blank text is no error: the result has no root, isEmpty() is true and evaluate() gives an
    // invalid value.
    if (text.trimmed().isEmpty())
        return e;
    // Upper-cased for the parser's search. The order is kept, because a variable node stores its
    // position in this list and evaluate() passes that position to the VariableValue function.
    QStringList upper;
    for (const QString &v : variables)
        upper.append(v.toUpper());
    // The parser fills the new expression's own aggregate list. If parsing throws, e frees the
    // expression, and no half-built one reaches the caller.
    Parser parser(text, fields, upper, e->m_aggregates);
    e->m_root = parser.parseAll();
    return e;
}

bool Expression::isEmpty() const
{
    return !m_root;
}

std::vector<int> Expression::fieldIndexes() const
{
    std::vector<int> out;
    collectFields(m_root.get(), out);
    return out;
}

// Adds one record to every aggregate; call it once per record, since a second call would count the
// record twice.
void Expression::accumulate(const Record &record)
{
    for (Node *n : m_aggregates) {
        if (!n->a) { // COUNT(): every record
            ++n->count;
            continue;
        }
        // An aggregate inside another's argument sees the values before this record.
        const Node &arg = *n->a;
        // Keeps a computed argument alive while value refers to it; a plain field is referred to
        // in the record and not copied. The empty variable function means that variables have no
        // value inside an aggregate.
        QVariant computed;
        const QVariant &value = arg.kind != Node::Field ? (computed = eval(arg, record, {}))
                                : arg.index >= 0 && size_t(arg.index) < record.size() ? record[size_t(arg.index)]
                                                                                      : computed;
        std::optional<Decimal::Int128> whole;
        std::optional<double> v;
        if (value.typeId() == QMetaType::Double) {
            // A floating-point column's value, the common case: read in place.
            if (!value.isNull()) {
                // The cast is valid only because typeId() was just found to be Double.
                const double d = *static_cast<const double *>(value.constData());
                if (std::isfinite(d))
                    v = d;
            }
        } else {
            // The integer form is tried first to keep the sum exact; the double made from it
            // serves MIN and MAX.
            whole = integer(value);
            v = whole ? std::optional<double>(double(*whole)) : number(value);
        }
        // A value that is null, not numeric or not finite changes nothing, not even the count: the
        // average of 10, null and 20 is 30/2 = 15, and COUNT(x) passes over such records.
        if (!v)
            continue;
        ++n->count;
        if (whole) {
            // Integers and other values add up apart: 1, 2 and 0.5 leave exactSum 3 and sum 0.5,
            // which total() joins to 3.5.
            n->exactSum += *whole;
        } else {
            n->sum += *v;
            n->inexact = true;
        }
        if (n->kind == Node::Min)
            n->extreme = n->extreme ? std::min(*n->extreme, *v) : *v;
        else if (n->kind == Node::Max)
            n->extreme = n->extreme ? std::max(*n->extreme, *v) : *v;
    }
}

// Puts all aggregates back to their state after compile(), ready for a new group, for example; the
// tree itself stays.
void Expression::reset()
{
    for (Node *n : m_aggregates) {
        n->exactSum = 0;
        n->sum = 0;
        n->inexact = false;
        n->count = 0;
        n->extreme.reset();
    }
}

// Changes no aggregate state, so it can be called repeatedly between two accumulate() calls.
QVariant Expression::evaluate(const Record &record, const VariableValue &variables) const
{
    if (!m_root)
        return QVariant();
    return eval(*m_root, record, variables);
}

} // namespace Tabulon
