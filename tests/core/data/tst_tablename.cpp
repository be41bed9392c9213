/*
 * Feeds text to parseTableName() and checks the TableName that comes back, field by field, or the
 * refusal and its message. Text is read either as the path of a SQLite file, with an optional
 * ?table= part, or as a PostgreSQL URL. Each test but one takes its cases from the rows of the
 * _data slot that shares its name, so a new case is a new row. Names are also turned back into
 * text with displayName() and parsed again, and their options written out with connectOptions().
 * The two refusal tests check besides that an error does not repeat the password.
 */
#include "coretest.h"
#include <tabulon/tablename.h>

using namespace Tabulon;

// Qt Test runs the private slots as tests and calls the slot ending in _data first, to fill the
// table for the slot of the same name without that ending. Renaming one of a pair without the
// other cuts the test off from its rows.
class tst_TableName : public QObject
{
    Q_OBJECT
private slots:
    void parses_data();
    void parses();
    void refuses_data();
    void refuses();
    void displayNameReadsBack_data();
    void displayNameReadsBack();
    void optionsAreQuotedForTheDriver();
    void passwordRefusedBeforeAnyOtherFault_data();
    void passwordRefusedBeforeAnyOtherFault();
};

using Engine = TableName::Engine;
// Makes the enum known to Qt's metatype system, through which addColumn<Engine>() and QFETCH store
// a column's values and check their type.
Q_DECLARE_METATYPE(TableName::Engine)

void tst_TableName::parses_data()
{
    // Rows below must give their values in this order and with these types, as Qt Test checks each
    // value against its column at run time. String literals are stored as QString; the port is an
    // int, with -1 where the text gives none.
    QTest::addColumn<QString>("text");
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("schema");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("display");

    const auto S = Engine::SQLite;
    const auto P = Engine::PostgreSQL;
    // With no ?table= part the table is named after the file, without folder and suffix:
    // "data/fish.db" gives "fish".
    QTest::newRow("file is its table") << "data/fish.db" << S << "data/fish.db"
                                       << ""
                                       << "fish"
                                       << "" << -1 << ""
                                       << ""
                                       << "data/fish.db";
    QTest::newRow("upper-case suffix") << "/tmp/Fish.DB" << S << "/tmp/Fish.DB"
                                       << ""
                                       << "Fish"
                                       << "" << -1 << ""
                                       << ""
                                       << "/tmp/Fish.DB";
    QTest::newRow("file without suffix") << "fish" << S << "fish"
                                         << ""
                                         << "fish"
                                         << "" << -1 << ""
                                         << ""
                                         << "fish";
    // What follows ?table= is taken as it stands, blank included; nothing in a SQLite text needs
    // percent-encoding.
    QTest::newRow("file and table") << "stock.db?table=Parts List" << S << "stock.db"
                                    << ""
                                    << "Parts List"
                                    << "" << -1 << ""
                                    << ""
                                    << "stock.db?table=Parts List";
    // The text is cut at the first "?table=" only. The path ends at "a b/x.db" and the rest,
    // "odd.db?table=y", is the table, although it holds the same mark again.
    QTest::newRow("table holding the notation") << "a b/x.db?table=odd.db?table=y" << S << "a b/x.db"
                                                << ""
                                                << "odd.db?table=y"
                                                << "" << -1 << ""
                                                << ""
                                                << "a b/x.db?table=odd.db?table=y";
    QTest::newRow("any file and table") << "my data/shop.sqlite3?table=Orders" << S << "my data/shop.sqlite3"
                                        << ""
                                        << "Orders"
                                        << "" << -1 << ""
                                        << ""
                                        << "my data/shop.sqlite3?table=Orders";
    // A question mark that does not begin "?table=" belongs to the path, so the file is "what?.db"
    // and its table "what?".
    QTest::newRow("question mark in a plain path") << "what?.db" << S << "what?.db"
                                                   << ""
                                                   << "what?"
                                                   << "" << -1 << ""
                                                   << ""
                                                   << "what?.db";

    QTest::newRow("full url") << "postgresql://ann@db.example:5433/shop?table=sales.orders" << P << ""
                              << "sales"
                              << "orders"
                              << "db.example" << 5433 << "ann"
                              << "shop"
                              << "postgresql://ann@db.example:5433/shop?table=sales.orders";
    // Both schemes are accepted but displayName() writes the long one. With no dot in the table's
    // name the schema stays empty, which leaves the choice to the server's search path.
    QTest::newRow("short scheme, search path") << "postgres://db.example/shop?table=orders" << P << ""
                                               << ""
                                               << "orders"
                                               << "db.example" << -1 << ""
                                               << "shop"
                                               << "postgresql://db.example/shop?table=orders";
    QTest::newRow("no host: the PG variables") << "postgresql:///shop?table=orders" << P << ""
                                               << ""
                                               << "orders"
                                               << "" << -1 << ""
                                               << "shop"
                                               << "postgresql:///shop?table=orders";
    QTest::newRow("nothing but the table") << "postgresql://?table=t" << P << ""
                                           << ""
                                           << "t"
                                           << "" << -1 << ""
                                           << ""
                                           << "postgresql:///?table=t";
    // A folder cannot stand between the slashes where a host name goes, so it comes as a query
    // item. It is decoded into the host field, and the display writes it back as an item, in front
    // of the table and with plain slashes.
    QTest::newRow("socket folder as host item")
        << "postgresql:///shop?host=%2Fvar%2Frun%2Fpostgresql&table=t" << P << ""
        << ""
        << "t"
        << "/var/run/postgresql" << -1 << ""
        << "shop"
        << "postgresql:///shop?host=/var/run/postgresql&table=t";
    // Dots inside double quotes do not separate schema and table, and a doubled quote stands for
    // one: "a ""b"".c" in quotes becomes a "b".c. The display must put the quotes back, or the
    // dots would split the name anew.
    QTest::newRow("quoted parts keep dots and quotes") << R"(postgresql://h/d?table="my.schema"."a ""b"".c")" << P << ""
                                                       << "my.schema"
                                                       << R"(a "b".c)"
                                                       << "h" << -1 << ""
                                                       << "d"
                                                       << R"(postgresql://h/d?table="my.schema"."a ""b"".c")";
    // Decoded names keep their case, unlike unquoted names in SQL, which PostgreSQL folds to lower
    // case. The display shows %20 as a plain blank.
    QTest::newRow("blanks and case as written") << "postgresql://h/d?table=Sales Data.Order%20Lines" << P << ""
                                                << "Sales Data"
                                                << "Order Lines"
                                                << "h" << -1 << ""
                                                << "d"
                                                << "postgresql://h/d?table=Sales Data.Order Lines";
    // Some characters have to stay encoded in the display: a bare & would end the table's item and
    // start another, and a bare @ would end the user part early.
    QTest::newRow("percent-encoded user and ampersand in table") << "postgresql://a%40b@h/d?table=x%26y" << P << ""
                                                                 << ""
                                                                 << "x&y"
                                                                 << "h" << -1 << "a@b"
                                                                 << "d"
                                                                 << "postgresql://a%40b@h/d?table=x%26y";
    // Brackets keep the colons of the address apart from the one before the port. The host field
    // holds the address without them, and the display adds them again.
    QTest::newRow("ipv6 host") << "postgresql://[::1]:5432/d?table=t" << P << ""
                               << ""
                               << "t"
                               << "::1" << 5432 << ""
                               << "d"
                               << "postgresql://[::1]:5432/d?table=t";
}

void tst_TableName::parses()
{
    QFETCH(QString, text);
    QFETCH(Engine, engine);
    QFETCH(QString, file);
    QFETCH(QString, schema);
    QFETCH(QString, table);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, user);
    QFETCH(QString, database);
    QFETCH(QString, display);

    QString error;
    const TableName name = parseTableName(text, &error);
    QVERIFY2(name.isValid(), qPrintable(error));
    // A successful parse must leave the message empty, so that callers can show it without asking
    // for isValid() first.
    QCOMPARE(error, QString());
    QCOMPARE(name.engine, engine);
    QCOMPARE(name.filePath, file);
    QCOMPARE(name.schema, schema);
    QCOMPARE(name.table, table);
    QCOMPARE(name.host, host);
    QCOMPARE(name.port, port);
    QCOMPARE(name.user, user);
    QCOMPARE(name.database, database);
    QCOMPARE(name.displayName(), display);
}

void tst_TableName::refuses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message"); // a part of the error

    // Text of blanks alone counts as no text.
    QTest::newRow("empty") << "  "
                           << "No table named";
    QTest::newRow("sqlite, empty table") << "fish.db?table="
                                         << "No table named after ?table=";
    QTest::newRow("password in the url") << "postgresql://ann:s3cret@h/d?table=t"
                                         << "must not hold a password";
    // The colon alone is enough for a refusal, even with nothing after it.
    QTest::newRow("empty password") << "postgresql://ann:@h/d?table=t"
                                    << "must not hold a password";
    QTest::newRow("password item") << "postgresql://h/d?table=t&password=s3cret"
                                   << "must not hold a password";
    QTest::newRow("no table") << "postgresql://h/d"
                              << "names no table";
    QTest::newRow("empty table") << "postgresql://h/d?table="
                                 << "names no table";
    QTest::newRow("two tables") << "postgresql://h/d?table=a&table=b"
                                << "more than one table";
    // A name has at most two parts, schema and table. A third is refused instead of being taken as
    // a database in front.
    QTest::newRow("three parts") << "postgresql://h/d?table=a.b.c"
                                 << "Not a table's name";
    // Decoded, the table is a quote followed by abc, and the closing quote is missing.
    QTest::newRow("open quote") << "postgresql://h/d?table=%22abc"
                                << "Not a table's name";
    QTest::newRow("empty part") << "postgresql://h/d?table=s."
                                << "Not a table's name";
    QTest::newRow("unknown option") << "postgresql://h/d?table=t&colour=red"
                                    << "Unknown connection option";
    // The decoded value is "disable;host=evil". Since connectOptions() joins its items with
    // semicolons, the part after the semicolon would be read as an option of its own.
    QTest::newRow("option splitting the options") << "postgresql://h/d?table=t&sslmode=disable;host%3Devil"
                                                  << "must not hold a semicolon";
    QTest::newRow("bad port") << "postgresql://h/d?table=t&port=http"
                              << "port is not a number";
    QTest::newRow("path past the database") << "postgresql://h/d/e?table=t"
                                            << "more than a database";
    QTest::newRow("unclosed bracket") << "postgresql://h@[::1:5432/postgres?table=fish"
                                      << "not a valid URL";
    // %00 decodes to a NUL character. The name is refused rather than cut to "fish", which could
    // be another table.
    QTest::newRow("NUL in the table") << "postgresql://h/d?table=fish%00"
                                      << "A table's name cannot hold a NUL character";
    QTest::newRow("NUL in an option") << "postgresql://h/d?table=fish&application_name=a%00b"
                                      << "A connection option cannot hold a NUL character";
    QTest::newRow("NUL in the database") << "postgresql://h/d%00x?table=fish"
                                         << "cannot hold a NUL character";
    // The two ampersands enclose an empty item, which has neither name nor value; the next row has
    // a value and no name.
    QTest::newRow("option without a name") << "postgresql://h/d?table=fish&&"
                                           << "An option in the server's URL has no name";
    QTest::newRow("option with only a value") << "postgresql://h/d?table=fish&=x"
                                              << "An option in the server's URL has no name";
    // Text without a known scheme is otherwise read as a file's path, so a near miss of the scheme
    // gets a message of its own that names the accepted spellings.
    QTest::newRow("misspelt scheme") << "postgre://h/d?table=t"
                                     << "postgresql://... or postgres://..., not postgre://";
}

void tst_TableName::refuses()
{
    QFETCH(QString, text);
    QFETCH(QString, message);

    QString error;
    const TableName name = parseTableName(text, &error);
    QVERIFY(!name.isValid());
    // An invalid name and Engine::None go together: a refused text must not leave an engine set.
    QCOMPARE(name.engine, Engine::None);
    QVERIFY2(error.contains(message), qPrintable(error));
    // The text may hold a secret: no message repeats one.
    QVERIFY2(!error.contains(QLatin1String("s3cret")), qPrintable(error));
}

void tst_TableName::displayNameReadsBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("sqlite") << "dir with blanks/fish.db";
    // In a SQLite text the ampersand is an ordinary character of the table's name, "a&b".
    QTest::newRow("sqlite and table") << "x.db?table=a&b";
    QTest::newRow("server") << "postgresql://ann@h:5432/d?table=s.t&sslmode=disable";
    // Parses to schema s.1 and table x&"y"#z, so the display has to combine quoting, doubled
    // quotes and percent-encoding to be readable again.
    QTest::newRow("odd names") << R"(postgresql://h/d?table="s.1"."x%26""y""%23z")";
    QTest::newRow("socket") << "postgresql:///d?host=/tmp/sock&table=t";
}

void tst_TableName::displayNameReadsBack()
{
    QFETCH(QString, text);
    TableName name = parseTableName(text);
    QVERIFY(name.isValid());
    // Takes the displayed text through the parser a second time. An error in either direction,
    // such as a character left unencoded, shows up as a difference in the comparison below.
    TableName again = parseTableName(name.displayName());
    // The display leaves the options out, and nothing else.
    name.options.clear();
    QCOMPARE(again, name);
}

void tst_TableName::optionsAreQuotedForTheDriver()
{
    // Decoding comes first, quoting second. The value it's%20mine becomes it's mine and is written
    // as 'it\'s mine'; -c%20a%3D%5Cb becomes -c a=\b and is written with the backslash doubled.
    // The items keep the order of the URL, and the table is not among them.
    const TableName name = parseTableName(
        QStringLiteral("postgresql://h/d?table=t&application_name=it's%20mine&sslmode=require&options=-c%20a%3D%5Cb"));
    QVERIFY(name.isValid());
    QCOMPARE(name.connectOptions(),
             QStringLiteral(R"(application_name='it\'s mine';sslmode='require';options='-c a=\\b')"));
}

// Crosses 17 forms of the URL with 7 places for the secret, which makes 119 rows. Each form has
// both place markers, so a new form or place is tested against all the others without further
// code.
void tst_TableName::passwordRefusedBeforeAnyOtherFault_data()
{
    QTest::addColumn<QString>("text");

    // Every malformed form, and a sound one, with the secret in every place a
    // URL can carry it. %1 is the user part, %2 a query item.
    const QList<std::pair<const char *, QString>> forms{
        {"sound", u"postgresql://%1h:5432/d?table=t%2"_qs},
        {"unclosed bracket", u"postgresql://%1[::1:5432/postgres?table=fish%2"_qs},
        {"port abc", u"postgresql://%1h:abc/d?table=t%2"_qs},
        {"port 99999", u"postgresql://%1h:99999/d?table=t%2"_qs},
        {"host list", u"postgresql://%1h:1,h:2/d?table=t%2"_qs},
        {"bad host", u"postgresql://%1h^st/d?table=t%2"_qs},
        {"fragment", u"postgresql://%1h/d?table=t%2#part"_qs},
        {"path past the database", u"postgresql://%1h/d/e?table=t%2"_qs},
        {"three-part table", u"postgresql://%1h/d?table=a.b.c%2"_qs},
        {"unknown option", u"postgresql://%1h/d?table=t&colour=red%2"_qs},
        {"nameless option", u"postgresql://%1h/d?table=t&&%2"_qs},
        {"NUL", u"postgresql://%1h/d?table=fishNUL%2"_qs},
        {"no table", u"postgresql://%1h/d?sslmode=disable%2"_qs},
        {"blank before the scheme", u"  postgresql://%1h/d?table=t%2"_qs},
        {"upper-case scheme", u"POSTGRES://%1h/d?table=t%2"_qs},
        {"no slashes", u"postgresql:%1h/d?table=t%2"_qs},
        {"misspelt scheme", u"postgre://%1h/d?table=t%2"_qs},
    };
    // Each pair holds the text for %1 and the text for %2, one of them empty. In "sek/sekret" the
    // slash ends the host part by the rules for URLs, so the password must be found although a URL
    // parser would not see it as one. The last key decodes to "password", as %77 is w.
    const QList<std::pair<const char *, std::pair<QString, QString>>> places{
        {"user:secret@", {u"tabulon:sekret@"_qs, QString()}},
        {":secret@", {u":sekret@"_qs, QString()}},
        {"secret holding a slash", {u"tabulon:sek/sekret@"_qs, QString()}},
        {"password=", {QString(), u"&password=sekret"_qs}},
        {"sslpassword=", {QString(), u"&sslpassword=sekret"_qs}},
        {"PASSWORD=", {QString(), u"&PASSWORD=sekret"_qs}},
        {"encoded key", {QString(), u"&pass%77ord=sekret"_qs}},
    };
    // The two-argument arg() fills both markers in one pass and does not search the inserted text,
    // so "pass%77ord" stays whole. The word NUL becomes %00 only afterwards, which leaves the
    // pattern with no percent signs but its two markers.
    for (const auto &[form, pattern] : forms)
        for (const auto &[place, parts] : places)
            QTest::addRow("%s, %s", form, place)
                << pattern.arg(parts.first, parts.second).replace(u"NUL"_qs, u"%00"_qs);
}

// A password is reported first, whatever else is wrong with the text. Other messages may quote
// part of the text, so checking for the password later could put it on the screen.
void tst_TableName::passwordRefusedBeforeAnyOtherFault()
{
    QFETCH(QString, text);
    QString error;
    const TableName name = parseTableName(text, &error);
    QVERIFY(!name.isValid());
    // Compares the start of the message, not just a part of it, so that another fault reported in
    // front also fails the test.
    QVERIFY2(error.startsWith(QLatin1String("A table's name must not hold a password.")), qPrintable(error));
    QVERIFY2(!error.contains(QLatin1String("sekret")), qPrintable(error));
}

TABULON_CORE_TEST_MAIN(tst_TableName)
#include "tst_tablename.moc"
