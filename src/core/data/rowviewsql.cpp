/*
 * Turns a row view's filter and sort into SQL fragments with ? marks, plus the values for those
 * marks. The constructor checks the fields and prepares the filter conditions, the quoted sort
 * columns and the key once; the const methods only assemble text from them. Each method that takes
 * binds appends its values in the order its marks stand in the returned text, so a caller must
 * join the fragments in the order it made the calls. For paging, a row's values for
 * anchorColumns() go back into past(), whose conditions hold only for the row order that orderBy()
 * writes.
 */
#include "rowviewsql.h"

#include "recordreader.h"
#include "servertable.h"
#include "sqlitefold.h"
#include <tabulon/tabulonerror.h>

namespace Tabulon {

namespace {

bool isTextType(FieldType type)
{
    return type == FieldType::String || type == FieldType::Memo || type == FieldType::Unknown;
}

/** The text with LIKE's wildcards and the escape character taken literally (escape: backslash). */
QString likeEscaped(const QString &text)
{
    // The escape character is doubled too, or a backslash in the text would swallow the character
    // after it. Example: 50%_a becomes 50\%\_a.
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            out += u'\\';
        out += c;
    }
    return out;
}

} // namespace

RowViewSql::RowViewSql(const QSqlDatabase &db, const RowView &view, const QStringList &fieldNames,
                       const std::vector<FieldType> &fieldTypes, const QStringList &keyColumns, bool keyIsExpression)
    : m_driver(db.driverName()),
      m_postgres(isPostgresDriver(db.driverName()))
{
    // A name gets into the SQL only after it was found here, so an unknown field throws before any
    // statement exists. The sort needs just this check; the filter also uses the index to find the
    // field's type.
    auto fieldIndex = [&](const QString &name) {
        const int i = int(fieldNames.indexOf(name));
        if (i < 0)
            throw Error(QStringLiteral("Field '%1' not found").arg(name));
        return i;
    };
    for (const SortColumn &s : view.sort) {
        fieldIndex(s.field);
        // The alias must not equal a real field, or ORDER BY could mean either. With a field named
        // sort0 in the table, the first sort column becomes _sort0; the number keeps the aliases
        // distinct from each other.
        QString alias = QStringLiteral("sort%1").arg(m_anchorNames.size());
        while (fieldNames.contains(alias))
            alias.prepend(u'_');
        m_anchorNames.append(quotedIdentifier(db, alias));
        m_sortColumns.append(quotedIdentifier(db, s.field));
        m_descending.push_back(s.descending ? 1 : 0);
        // Assumed to hold NULLs until setNullFree() says otherwise: a wrong 1 would lose the NULL
        // rows from past(), while a wrong 0 only makes its condition longer.
        m_nullFree.push_back(0);
    }
    for (const QString &k : keyColumns)
        m_keyColumns.append(keyIsExpression ? k : quotedIdentifier(db, k));

    int foldable = -1; // not asked yet
    // Asks at most once per view, and only when a text condition on a driver other than PostgreSQL
    // needs it: -1 is not asked, 0 is no, 1 is yes.
    auto folding = [&] {
        if (foldable < 0)
            foldable = installCaseFolding(db) ? 1 : 0;
        return foldable == 1;
    };
    for (const FilterCondition &c : view.filter) {
        const int i = fieldIndex(c.field);
        // A field beyond the end of fieldTypes counts as Unknown and is therefore compared as
        // text.
        const FieldType type = i < int(fieldTypes.size()) ? fieldTypes.at(size_t(i)) : FieldType::Unknown;
        const QString column = quotedIdentifier(db, c.field);
        const bool text = isTextType(type);
        // Without regard to case: ILIKE folds by the server's locale. SQLite's LIKE folds ASCII letters only, so
        // both sides are folded first where the connection can (every script); text compares as text on the
        // server whatever the column's own type (uuid, json).
        const bool folded = !m_postgres && text && folding();
        QString asText = column;
        if (m_postgres && text)
            asText = QStringLiteral("CAST(%1 AS text)").arg(column);
        else if (folded)
            asText = QStringLiteral("tabulon_fold(%1)").arg(column);
        const QString like = m_postgres ? QStringLiteral(" ILIKE ? ESCAPE '\\'")
                                        : QStringLiteral(" LIKE ? ESCAPE '\\'");
        // Folded exactly when the column is, since a folded column would never match a pattern
        // that still has capitals.
        const QString value = folded ? c.value.toString().toCaseFolded() : c.value.toString();
        using Op = FilterCondition::Op;
        switch (c.op) {
        case Op::Contains:
            m_filter.append(asText + like);
            m_filterBinds.push_back(u'%' + likeEscaped(value) + u'%');
            break;
        case Op::StartsWith:
            m_filter.append(asText + like);
            m_filterBinds.push_back(likeEscaped(value) + u'%');
            break;
        case Op::Equals:
        case Op::NotEquals:
            // Text equality is LIKE without free wildcards, so it ignores case as Contains does.
            // NULL rows count as not equal and need their own test, because NOT applied to NULL
            // gives NULL and WHERE would drop them.
            if (text) {
                m_filter.append(c.op == Op::Equals ? asText + like
                                                   : QStringLiteral("(%1 IS NULL OR NOT %1%2)").arg(asText, like));
                m_filterBinds.push_back(likeEscaped(value));
            } else {
                m_filter.append(c.op == Op::Equals ? column + QStringLiteral(" = ?")
                                                   : QStringLiteral("(%1 IS NULL OR %1 <> ?)").arg(column));
                m_filterBinds.push_back(c.value);
            }
            break;
        // The range operators take the bare column and the value as given, without the cast or
        // folding used for LIKE.
        case Op::Less:
            m_filter.append(column + QStringLiteral(" < ?"));
            m_filterBinds.push_back(c.value);
            break;
        case Op::LessOrEqual:
            m_filter.append(column + QStringLiteral(" <= ?"));
            m_filterBinds.push_back(c.value);
            break;
        case Op::Greater:
            m_filter.append(column + QStringLiteral(" > ?"));
            m_filterBinds.push_back(c.value);
            break;
        case Op::GreaterOrEqual:
            m_filter.append(column + QStringLiteral(" >= ?"));
            m_filterBinds.push_back(c.value);
            break;
        case Op::Between:
            m_filter.append(column + QStringLiteral(" BETWEEN ? AND ?"));
            m_filterBinds.push_back(c.value);
            m_filterBinds.push_back(c.value2);
            break;
        case Op::IsEmpty:
            // On PostgreSQL the cast is needed because types such as uuid refuse '' as a value.
            // Folding cannot make a text empty, so elsewhere the plain column will do. No mark,
            // hence no bind.
            m_filter.append(text ? QStringLiteral("(%1 IS NULL OR %2 = '')").arg(column, m_postgres ? asText : column)
                                 : column + QStringLiteral(" IS NULL"));
            break;
        case Op::IsNotEmpty:
            m_filter.append(
                text ? QStringLiteral("(%1 IS NOT NULL AND %2 <> '')").arg(column, m_postgres ? asText : column)
                     : column + QStringLiteral(" IS NOT NULL"));
            break;
        }
    }
}

QString RowViewSql::filter(std::vector<QVariant> &binds) const
{
    if (m_filter.isEmpty())
        return {};
    binds.insert(binds.end(), m_filterBinds.begin(), m_filterBinds.end());
    return m_filter.join(QLatin1String(" AND "));
}

QString RowViewSql::where(std::vector<QVariant> &binds) const
{
    const QString f = filter(binds);
    return f.isEmpty() ? QString() : QStringLiteral(" WHERE ") + f;
}

QString RowViewSql::wherePast(const std::vector<QVariant> &anchor, bool after, std::vector<QVariant> &binds) const
{
    // The filter goes first in the text, so its values must be appended before those of past().
    const QString f = filter(binds);
    const QString p = past(anchor, after, binds);
    // Both texts go through a single arg() call, so a field name that contains %2 is not taken for
    // a place marker.
    return QStringLiteral(" WHERE ") + (f.isEmpty() ? p : QStringLiteral("%1 AND %2").arg(f, p));
}

QStringList RowViewSql::anchorColumns() const
{
    // past() reads an anchor by position in this same order: sort columns first, then the key.
    QStringList out;
    for (int i = 0; i < int(m_sortColumns.size()); ++i)
        // A server's values come back as its own text, exact (timestamps to the microsecond, every float digit),
        // and go back as literals it reads in the column's type. Named apart: ORDER BY takes a bare name for an
        // output column first.
        out.append(m_postgres ? QStringLiteral("CAST(%1 AS text) AS %2").arg(m_sortColumns.at(i), m_anchorNames.at(i))
                              : m_sortColumns.at(i));
    out += m_keyColumns;
    return out;
}

QString RowViewSql::orderBy(bool reversed) const
{
    QStringList terms;
    for (int i = 0; i < int(m_sortColumns.size()); ++i)
        terms.append(m_sortColumns.at(i)
                     + ((m_descending[size_t(i)] != 0) != reversed ? QLatin1String(" DESC") : QLatin1String(" ASC")));
    for (const QString &k : m_keyColumns)
        terms.append(k + (reversed ? QLatin1String(" DESC") : QLatin1String(" ASC")));
    if (terms.isEmpty())
        return {};
    return QStringLiteral(" ORDER BY ") + terms.join(QLatin1String(", "));
}

QString RowViewSql::past(const std::vector<QVariant> &anchor, bool after, std::vector<QVariant> &binds) const
{
    const int sorts = int(m_sortColumns.size());
    if (sorts == 0) {
        // The key alone, never NULL: one comparison of the key's values.
        QStringList marks;
        for (const QVariant &v : anchor) {
            marks.append(QStringLiteral("?"));
            binds.push_back(v);
        }
        // Several key columns compare as a row value, (a, b) > (?, ?), which matches the order
        // because orderBy() runs all key columns in the same direction.
        const bool single = m_keyColumns.size() == 1;
        return QStringLiteral("%1%2%3%4%5")
            .arg(single ? QString() : QStringLiteral("("), m_keyColumns.join(QLatin1String(", ")),
                 single ? QString() : QStringLiteral(")"), after ? QStringLiteral(" > ") : QStringLiteral(" < "),
                 single ? marks.constFirst() : u'(' + marks.join(QLatin1String(", ")) + u')');
    }
    // Past the row: equal on the first i columns and beyond it on column i,
    // for some i. NULL counts as the largest value on PostgreSQL, the
    // smallest on SQLite.
    const bool nullsLargest = m_postgres;
    // Example: ascending sort a, key id, anchor (5, 7), after. SQLite gets a >= ? AND (a > ? OR (a
    // = ? AND id > ?)) with 5, 5, 5, 7. PostgreSQL, where a may be NULL, gets ((a > ? OR a IS
    // NULL) OR (a = ? AND id > ?)) with 5, 5, 7.
    QStringList alternatives;
    std::vector<QVariant> alternativeBinds;
    QStringList equalSoFar;
    std::vector<QVariant> equalBinds;
    const int columns = sorts + int(m_keyColumns.size());
    QString lead; // a range for an index on the first column, where one can be given
    std::vector<QVariant> leadBinds;
    for (int i = 0; i < columns && i < int(anchor.size()); ++i) {
        const bool key = i >= sorts;
        const QString column = key ? m_keyColumns.at(i - sorts) : m_sortColumns.at(i);
        const bool descending = !key && m_descending[size_t(i)] != 0;
        const bool nullFree = key || m_nullFree[size_t(i)] != 0;
        const QVariant &v = anchor[size_t(i)];
        const bool greater = after != descending; // beyond means a greater value
        QString beyond;
        std::vector<QVariant> beyondBinds;
        if (v.isNull()) {
            // From a NULL, every value lies beyond when moving away from the NULL end. Moving
            // towards it nothing does, and only later columns can still tell rows apart.
            if (greater != nullsLargest)
                beyond = column + QStringLiteral(" IS NOT NULL");
        } else {
            beyond = column + (greater ? QStringLiteral(" > ?") : QStringLiteral(" < ?"));
            beyondBinds.push_back(v);
            // When moving towards the NULL end, NULL rows are also beyond a value, and a plain
            // comparison would skip them.
            if (!nullFree && greater == nullsLargest)
                beyond = QStringLiteral("(%1 OR %2 IS NULL)").arg(beyond, column);
            else if (i == 0) {
                // Every alternative is beyond or equal on the first column, so this range removes
                // no wanted row. It is left out when NULL rows qualify, as it would exclude them.
                lead = column + (greater ? QStringLiteral(" >= ?") : QStringLiteral(" <= ?"));
                leadBinds.push_back(v);
            }
        }
        if (!beyond.isEmpty()) {
            QStringList parts = equalSoFar;
            parts.append(beyond);
            alternatives.append(parts.size() == 1 ? parts.constFirst()
                                                  : u'(' + parts.join(QLatin1String(" AND ")) + u')');
            alternativeBinds.insert(alternativeBinds.end(), equalBinds.begin(), equalBinds.end());
            alternativeBinds.insert(alternativeBinds.end(), beyondBinds.begin(), beyondBinds.end());
        }
        // A comparison = NULL is never true, so a tie on NULL needs IS NULL and binds nothing.
        if (v.isNull()) {
            equalSoFar.append(column + QStringLiteral(" IS NULL"));
        } else {
            equalSoFar.append(column + QStringLiteral(" = ?"));
            equalBinds.push_back(v);
        }
    }
    // No row can follow, for example after a NULL at the NULL end with no key to go on. The text
    // must still be a condition, since wherePast() puts it after WHERE.
    if (alternatives.isEmpty())
        return QStringLiteral("1 = 0");
    // The brackets keep the OR together, because AND with the filter or the lead binds tighter.
    const QString any = alternatives.size() == 1 ? alternatives.constFirst()
                                                 : u'(' + alternatives.join(QLatin1String(" OR ")) + u')';
    // The lead's mark comes first.
    binds.insert(binds.end(), leadBinds.begin(), leadBinds.end());
    binds.insert(binds.end(), alternativeBinds.begin(), alternativeBinds.end());
    return lead.isEmpty() ? any : lead + QStringLiteral(" AND ") + any;
}

} // namespace Tabulon
