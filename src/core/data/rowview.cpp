/*
 * Turns typed filter text into typed conditions, puts conditions back into words, and works out
 * the next sort order after a heading click. parseFilterCondition() splits the text into field,
 * operator and values, checks the operator against filterOpsFor(), and leaves each value to
 * parseFilterValue(), whose errors it wraps with the whole filter text. One operator table serves
 * both reading and writing, so the order of its entries matters. The functions change no shared
 * state; bad input is reported by throwing Error.
 */
#include <tabulon/rowview.h>

#include <tabulon/tabulonerror.h>

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace Tabulon {

namespace {

using Op = FilterCondition::Op;

// One spelling of an operator. An operator may have several: NotEquals is read from both "<>" and
// "!=".
struct OpName
{
    Op op;
    const char *text;
};
// Longer texts first, so that "<=" is not read as "<".
const OpName kOps[] = {
    {Op::Contains, "contains"}, {Op::StartsWith, "starts"}, {Op::Between, "between"}, {Op::IsNotEmpty, "notempty"},
    {Op::IsEmpty, "empty"},     {Op::NotEquals, "<>"},      {Op::NotEquals, "!="},    {Op::LessOrEqual, "<="},
    {Op::GreaterOrEqual, ">="}, {Op::Equals, "="},          {Op::Less, "<"},          {Op::Greater, ">"},
};

// Unknown counts as text, so a field whose type is not known can still be filtered, with its value
// taken as typed.
bool isTextType(FieldType type)
{
    return type == FieldType::String || type == FieldType::Memo || type == FieldType::Unknown;
}

bool isIntegerType(FieldType type)
{
    return type == FieldType::SmallInt || type == FieldType::Integer || type == FieldType::Word
           || type == FieldType::AutoInc || type == FieldType::LargeInt;
}

} // namespace

QString filterOpText(FilterCondition::Op op)
{
    // The first entry for an operator is the one written out, so NotEquals becomes "<>" even if it
    // was typed as "!=".
    for (const OpName &o : kOps)
        if (o.op == op)
            return QLatin1String(o.text);
    return {};
}

// The order of the result is the order in which parseFilterCondition() lists the operators in its
// error message. Binary fields can only be tested for emptiness, and booleans have no order to
// compare by.
std::vector<FilterCondition::Op> filterOpsFor(FieldType type)
{
    if (type == FieldType::Blob || type == FieldType::Graphic || type == FieldType::Bytes)
        return {Op::IsEmpty, Op::IsNotEmpty};
    if (type == FieldType::Boolean)
        return {Op::Equals, Op::NotEquals, Op::IsEmpty, Op::IsNotEmpty};
    std::vector<Op> ops;
    if (isTextType(type))
        ops = {Op::Contains, Op::StartsWith};
    ops.insert(ops.end(), {Op::Equals, Op::NotEquals, Op::Less, Op::LessOrEqual, Op::Greater, Op::GreaterOrEqual,
                           Op::Between, Op::IsEmpty, Op::IsNotEmpty});
    return ops;
}

int filterOpOperands(FilterCondition::Op op)
{
    switch (op) {
    case Op::IsEmpty:
    case Op::IsNotEmpty: return 0;
    case Op::Between: return 2;
    default: return 1;
    }
}

QVariant parseFilterValue(FieldType type, const QString &text, const QString &fieldName)
{
    const QString t = text.trimmed();
    // Only builds the error; the callers throw it. It quotes the text as given, not the trimmed
    // copy.
    auto bad = [&](const char *what) {
        return Error(QStringLiteral("'%1' is not %2 for field '%3'").arg(text, QLatin1String(what), fieldName));
    };
    // Text is returned with its outer blanks, unlike the other types, which are parsed from the
    // trimmed copy.
    if (isTextType(type))
        return text;
    if (isIntegerType(type)) {
        bool ok = false;
        const qlonglong v = t.toLongLong(&ok);
        if (!ok)
            throw bad("a whole number");
        return v;
    }
    if (type == FieldType::Float || type == FieldType::Currency) {
        bool ok = false;
        const double v = t.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            throw bad("a number");
        return v;
    }
    if (type == FieldType::Bcd) {
        // The digits as typed: an exact decimal never goes through a double.
        static const QRegularExpression decimal(QStringLiteral("^[-+]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
        // Accepts "12", "-3.50", "5." and ".5", but neither "." nor "1e3". The result is a
        // QString, not a number.
        if (!decimal.match(t).hasMatch())
            throw bad("a number");
        return t;
    }
    if (type == FieldType::Date) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        if (!d.isValid())
            throw bad("a date (YYYY-MM-DD)");
        return d;
    }
    if (type == FieldType::Time) {
        const QTime v = QTime::fromString(t, Qt::ISODate);
        if (!v.isValid())
            throw bad("a time (HH:MM or HH:MM:SS)");
        return v;
    }
    if (type == FieldType::DateTime) {
        // The ISO format has a T between date and time, so "2024-03-31 13:45:10" is read as
        // "2024-03-31T13:45:10".
        QDateTime v = QDateTime::fromString(QString(t).replace(u' ', u'T'), Qt::ISODate);
        if (!v.isValid()) {
            // A date alone means the start of that day in local time; startOfDay() gives a valid
            // time even where a clock change skips midnight.
            const QDate d = QDate::fromString(t, Qt::ISODate);
            if (d.isValid())
                v = d.startOfDay();
        }
        if (!v.isValid())
            throw bad("a date and time (YYYY-MM-DD HH:MM:SS)");
        return v;
    }
    if (type == FieldType::Boolean) {
        const QString l = t.toLower();
        if (l == QLatin1String("true") || l == QLatin1String("1") || l == QLatin1String("yes"))
            return true;
        if (l == QLatin1String("false") || l == QLatin1String("0") || l == QLatin1String("no"))
            return false;
        throw bad("true or false");
    }
    // Blob, Graphic and Bytes fields end here. parseFilterCondition() does not get this far with
    // them, because the operators they take have no value.
    throw Error(QStringLiteral("Field '%1' cannot be filtered by a value").arg(fieldName));
}

FilterCondition parseFilterCondition(const QString &text, const QStringList &fieldNames,
                                     const std::vector<FieldType> &fieldTypes)
{
    const QString t = text.trimmed();
    // The longest field name the text starts with, followed by a blank or an operator.
    int field = -1;
    // With the fields "Length" and "Length (cm)", the text "Length (cm) > 5" matches both, and the
    // longer one wins. The check of the next character keeps "Sizes = 3" from being read as the
    // field "Size". Names are matched with regard to case.
    for (int i = 0; i < int(fieldNames.size()); ++i) {
        const QString &name = fieldNames.at(i);
        if (name.isEmpty() || !t.startsWith(name))
            continue;
        if (t.size() > name.size()) {
            const QChar next = t.at(name.size());
            if (!next.isSpace() && next != u'=' && next != u'<' && next != u'>' && next != u'!')
                continue;
        }
        if (field < 0 || name.size() > fieldNames.at(field).size())
            field = i;
    }
    if (field < 0) {
        // The message names the text up to the first blank or operator character: "Colour" for
        // "Colour=red".
        const QString first = t.section(QRegularExpression(QStringLiteral("[\\s=<>!]")), 0, 0);
        throw Error(QStringLiteral("Filter \"%1\": no field '%2'").arg(text, first));
    }
    FilterCondition c;
    c.field = fieldNames.at(field);
    // The list of types may be shorter than the list of names; a field without a type is treated
    // as text.
    const FieldType type = field < int(fieldTypes.size()) ? fieldTypes.at(size_t(field)) : FieldType::Unknown;
    QString rest = t.mid(c.field.size()).trimmed();
    bool found = false;
    // The first match ends the search. A symbol may touch its value, as in "<=5", while a word
    // needs a blank or the end of the text after it.
    for (const OpName &o : kOps) {
        const QString op = QLatin1String(o.text);
        if (!rest.startsWith(op, Qt::CaseInsensitive))
            continue;
        // A word operator stands alone: "emptyish" is none.
        if (op.at(0).isLetter() && rest.size() > op.size() && !rest.at(op.size()).isSpace())
            continue;
        c.op = o.op;
        rest = rest.mid(op.size()).trimmed();
        found = true;
        break;
    }
    if (!found)
        throw Error(QStringLiteral("Filter \"%1\": no operator after field '%2' (one of %3)").arg(text, c.field, [&] {
            QStringList names;
            for (Op op : filterOpsFor(type))
                names.append(filterOpText(op));
            return names.join(QLatin1String(", "));
        }()));
    // The operator was recognised whatever the field's type, so "contains" on an integer field is
    // refused only here.
    const auto ops = filterOpsFor(type);
    if (std::find(ops.begin(), ops.end(), c.op) == ops.end())
        throw Error(QStringLiteral("Filter \"%1\": field '%2' of type %3 takes no '%4'")
                        .arg(text, c.field, fieldTypeName(type), filterOpText(c.op)));
    // A value that does not fit says so with the filter it came in.
    const auto typed = [&](const QString &value) {
        try {
            return parseFilterValue(type, value, c.field);
        } catch (const Error &e) {
            throw Error(QStringLiteral("Filter \"%1\": %2").arg(text, e.message()));
        }
    };
    switch (filterOpOperands(c.op)) {
    case 0:
        if (!rest.isEmpty())
            throw Error(QStringLiteral("Filter \"%1\": '%2' takes no value").arg(text, filterOpText(c.op)));
        break;
    case 1:
        // A text field may be compared with nothing typed: "Category =" tests for the empty text.
        // Because rest is trimmed, blanks around a text value are lost here.
        if (rest.isEmpty() && !isTextType(type))
            throw Error(QStringLiteral("Filter \"%1\": a value is missing").arg(text));
        c.value = typed(rest);
        break;
    case 2: {
        static const QRegularExpression andWord(QStringLiteral("\\s+and\\s+"),
                                                QRegularExpression::CaseInsensitiveOption);
        // The split must give exactly two parts: "10 and 50" does, while "a and b and c" gives
        // three and is refused, so a text bound cannot itself contain a separate word "and".
        const QStringList parts = rest.split(andWord);
        if (parts.size() != 2)
            throw Error(QStringLiteral("Filter \"%1\": between takes two values, \"between A and B\"").arg(text));
        c.value = typed(parts.at(0));
        c.value2 = typed(parts.at(1));
        break;
    }
    }
    return c;
}

// Meant for reading only: dates and times follow the user's locale, so the result need not parse
// again as a filter.
QString describeFilterCondition(const FilterCondition &c, FieldType type)
{
    auto shown = [&](const QVariant &v) {
        if (isTextType(type))
            return u'"' + v.toString() + u'"';
        if (v.typeId() == QMetaType::QDate)
            return QLocale().toString(v.toDate(), QLocale::ShortFormat);
        if (v.typeId() == QMetaType::QDateTime)
            return QLocale().toString(v.toDateTime(), QLocale::ShortFormat);
        if (v.typeId() == QMetaType::QTime)
            return QLocale().toString(v.toTime(), QLocale::ShortFormat);
        if (v.typeId() == QMetaType::Bool)
            return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        return v.toString();
    };
    switch (c.op) {
    // Passing the values in one arg() call keeps a "%2" inside a field name or value from being
    // replaced as a placeholder.
    case Op::Contains: return QStringLiteral("%1 contains %2").arg(c.field, shown(c.value));
    case Op::StartsWith: return QStringLiteral("%1 starts with %2").arg(c.field, shown(c.value));
    case Op::Between: return QStringLiteral("%1 between %2 and %3").arg(c.field, shown(c.value), shown(c.value2));
    case Op::IsEmpty: return QStringLiteral("%1 is empty").arg(c.field);
    case Op::IsNotEmpty: return QStringLiteral("%1 is not empty").arg(c.field);
    default: return QStringLiteral("%1 %2 %3").arg(c.field, filterOpText(c.op), shown(c.value));
    }
}

// Works on its own copy of the view and returns it. The iterator is not used again after an erase
// or clear, which invalidates it.
RowView rowViewAfterHeadingClick(RowView view, const QString &field, bool add)
{
    auto &sort = view.sort;
    const auto at = std::find_if(sort.begin(), sort.end(), [&](const SortColumn &s) { return s.field == field; });
    // Only the clicked column changes, and the others keep their rank: from A, B, three added
    // clicks on C give A, B, C ascending, then C descending, then A, B again.
    if (add) {
        if (at == sort.end())
            sort.push_back({field, false});
        else if (!at->descending)
            at->descending = true;
        else
            sort.erase(at);
        return view;
    }
    // The cycle goes on only if this field is the sole sort column. With A and B sorted, a plain
    // click on B starts over with B alone, ascending, even if B was descending.
    if (sort.size() == 1 && at != sort.end())
        at->descending ? sort.clear() : void(at->descending = true);
    else
        sort = {SortColumn{field, false}};
    return view;
}

} // namespace Tabulon
