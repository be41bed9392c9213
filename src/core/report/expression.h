#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace Tabulon {

/**
 * A compiled report expression: numbers, 'texts', + - * /, parentheses, named
 * values of the report's environment (PAGENUMBER ...), fields of the current
 * record, and the aggregates SUM, AVERAGE, COUNT, MIN and MAX over the records
 * printed so far (function names in any case). An aggregate's argument may be a
 * field name exactly as stored, blanks and parentheses included
 * ("sum(Length (cm))"), or an expression; elsewhere a field whose name is no
 * plain word is written in brackets: [Length (cm)].
 *
 * Empty values: a null (or non-numeric) value is left out of every aggregate:
 * it adds nothing to SUM, is not counted by AVERAGE and COUNT(field), and MIN
 * and MAX pass it by. SUM over no values is 0; AVERAGE, MIN and MAX over no
 * values are null and print blank. Arithmetic with a null gives null, and so
 * does a division by zero.
 *
 * Integers add up exactly: a SUM of integer values is exact whatever its size
 * (a qlonglong, or a Decimal beyond 64 bits), and their AVERAGE is that exact
 * sum over the count (a Decimal). Once a value that is no integer (a double,
 * a number in a text) comes in, SUM and AVERAGE are doubles, as for
 * floating-point fields. MIN, MAX and the arithmetic work in doubles.
 */
class Expression
{
public:
    /** A record's values, by the field indexes the field lookup gave. */
    using Record = std::vector<QVariant>;
    /** Index of a field by name, -1 when there is none. */
    using FieldLookup = std::function<int(const QString &name)>;
    /** Value of the environment's variable at the given index of the compile-time list. */
    using VariableValue = std::function<QVariant(int index)>;

    ~Expression();

    /**
     * Compiles text. Throws Error naming the fault (syntax, unknown
     * function, unknown field or name). An empty or blank text compiles to an
     * expression whose value is null.
     */
    static std::unique_ptr<Expression> compile(const QString &text, const FieldLookup &fields,
                                               const QStringList &variables = {});

    QString text() const { return m_text; }
    bool isEmpty() const;
    /** Indexes of the fields the expression reads. */
    std::vector<int> fieldIndexes() const;

    /** A record was printed in the detail band: aggregates take its values. */
    void accumulate(const Record &record);
    /** Starts every aggregate over. */
    void reset();
    /** The value now: a double, a qlonglong or Decimal (exact totals), a QString or a null QVariant. */
    QVariant evaluate(const Record &record, const VariableValue &variables = {}) const;

    struct Node;

private:
    Expression() = default;
    QString m_text;
    std::unique_ptr<Node> m_root;
    std::vector<Node *> m_aggregates;
};

} // namespace Tabulon
