// Builds the sample table biolife.db from biolife.sql and draws a small picture
// of each fish into its "Graphic" field.
//
//   mkbiolife <biolife.sql> <biolife.db>

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

namespace {

/** Splits an SQL script into statements at semicolons outside quotes; drops "--" comments. */
QStringList splitStatements(const QString &script)
{
    QStringList out;
    QString cur;
    // Null outside quoted text; otherwise it holds the opening quote, so the other kind of quote,
    // a semicolon or "--" inside is plain text. In "it's; here" the apostrophe ends nothing,
    // because only a double quote matches.
    QChar quote;
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script.at(i);
        if (quote.isNull()) {
            if (c == QLatin1Char('-') && i + 1 < script.size() && script.at(i + 1) == QLatin1Char('-')) {
                while (i < script.size() && script.at(i) != QLatin1Char('\n'))
                    ++i;
                // The skip stops on the newline, which the loop's own ++i then steps over. Adding
                // one here keeps the words before and after the comment apart.
                cur += QLatin1Char('\n');
                continue;
            }
            if (c == QLatin1Char(';')) {
                if (!cur.trimmed().isEmpty())
                    out << cur.trimmed();
                cur.clear();
                continue;
            }
            if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
                quote = c;
        } else if (c == quote) {
            quote = QChar(); // a doubled quote closes and reopens: same text
        }
        cur += c;
    }
    // The last statement may lack its semicolon.
    if (!cur.trimmed().isEmpty())
        out << cur.trimmed();
    return out;
}

struct Shape
{
    double length; // body length as a share of the picture width
    double depth;  // body depth as a share of the picture height
    int marks;     // 0 none, 1 bars, 2 spots, 3 waves
};

// Matches the category exactly, case included. Any other text, an empty one too, gets the unmarked
// shape at the end.
Shape shapeFor(const QString &category)
{
    if (category == QLatin1String("Eel") || category == QLatin1String("Needlefish"))
        return {0.86, 0.18, 0};
    if (category == QLatin1String("Pike") || category == QLatin1String("Billfish"))
        return {0.80, 0.28, 2};
    if (category == QLatin1String("Flatfish") || category == QLatin1String("Dory")
        || category == QLatin1String("Sunfish"))
        return {0.58, 0.70, 2};
    if (category == QLatin1String("Perch"))
        return {0.66, 0.46, 1};
    if (category == QLatin1String("Mackerel") || category == QLatin1String("Tuna"))
        return {0.72, 0.40, 3};
    if (category == QLatin1String("Lumpfish") || category == QLatin1String("Anglerfish")
        || category == QLatin1String("Seahorse"))
        return {0.56, 0.58, 2};
    if (category == QLatin1String("Salmonid"))
        return {0.70, 0.38, 2};
    return {0.68, 0.42, 0};
}

/** A small picture of a fish: body, tail, fin and eye, coloured by its number, marked by its kind. */
QByteArray drawFish(int speciesNo, const QString &category)
{
    const int w = 96, h = 48;
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient water(0, 0, 0, h);
    water.setColorAt(0, QColor(170, 214, 236));
    water.setColorAt(1, QColor(40, 96, 150));
    p.fillRect(img.rect(), water);
    p.setPen(QPen(QColor(255, 255, 255, 110), 1));
    // Three outlined bubbles, each 5 pixels further right, 9 higher and a little larger. Number 10
    // shifts them by 10 % 7 = 3, so their centres are (11, 40), (16, 31) and (21, 22).
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(8 + i * 5 + (speciesNo % 7), h - 8 - i * 9), 1.5 + i * 0.6, 1.5 + i * 0.6);

    const Shape s = shapeFor(category);
    // 47 shares no factor with 360, so 360 consecutive numbers get 360 different hues. Number 10
    // gives 470 % 360 = 110.
    const QColor body = QColor::fromHsv((speciesNo * 47) % 360, 150, 230);
    const double bl = w * s.length, bd = h * s.depth;
    // Right of the middle, to leave room for the tail. The longest body, 0.86, starts at x = 10.6
    // and its tail still ends inside the picture, at about 1.8.
    const QPointF c(w * 0.54, h * 0.5);
    const QRectF bodyRect(c.x() - bl / 2, c.y() - bd / 2, bl, bd);

    QPainterPath tail;
    // The tail is rooted inside the body, which is painted later and covers the joint. Tail and
    // fin must therefore be drawn before the body.
    const double tx = bodyRect.left() + bl * 0.08;
    tail.moveTo(tx, c.y());
    tail.lineTo(tx - w * 0.16, c.y() - bd * 0.55 - 3);
    tail.lineTo(tx - w * 0.11, c.y());
    tail.lineTo(tx - w * 0.16, c.y() + bd * 0.55 + 3);
    tail.closeSubpath();
    p.setPen(QPen(body.darker(160), 1));
    p.setBrush(body.darker(120));
    p.drawPath(tail);

    QPainterPath fin;
    // Both ends lie slightly below the line of the back, so the body hides the fin's open base.
    // Pen and brush are still the tail's.
    fin.moveTo(c.x() - bl * 0.15, bodyRect.top() + 2);
    fin.quadTo(c.x(), bodyRect.top() - h * 0.14, c.x() + bl * 0.12, bodyRect.top() + 3);
    p.drawPath(fin);

    QLinearGradient shade(0, bodyRect.top(), 0, bodyRect.bottom());
    shade.setColorAt(0, body.darker(135));
    shade.setColorAt(0.6, body);
    shade.setColorAt(1, body.lighter(150));
    p.setBrush(shade);
    p.drawEllipse(bodyRect);

    // The marks run past the body's curved edge and are cut off by the clip; the restore below
    // lifts it again, along with the marks' pen and brush.
    p.save();
    QPainterPath clip;
    clip.addEllipse(bodyRect);
    p.setClipPath(clip);
    p.setPen(QPen(body.darker(190), 2));
    p.setBrush(body.darker(170));
    if (s.marks == 1) {
        for (int i = 1; i <= 4; ++i) {
            // Bars at 0.29, 0.43, 0.57 and 0.71 of the length, leaning 3 pixels towards the tail.
            const double x = bodyRect.left() + bl * (0.15 + i * 0.14);
            p.drawLine(QPointF(x, bodyRect.top()), QPointF(x - 3, c.y() + bd * 0.2));
        }
    } else if (s.marks == 2) {
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 9; ++i) {
            // The remainders scatter the spots repeatably, without a random source. The first
            // eight fall in eight different columns, as 5 and 8 share no factor. Number 10 with i
            // = 1 gives column 7 and row 3: 0.81 of the length, 0.45 of the depth.
            const double x = bodyRect.left() + bl * (0.25 + 0.08 * ((i * 5 + speciesNo) % 8));
            const double y = bodyRect.top() + bd * (0.15 + 0.1 * ((i * 3 + speciesNo) % 5));
            p.drawEllipse(QPointF(x, y), 1.6, 1.6);
        }
    } else if (s.marks == 3) {
        // Without this the open curves would be filled as areas.
        p.setBrush(Qt::NoBrush);
        for (int i = 0; i < 5; ++i) {
            const double x = bodyRect.left() + bl * (0.2 + i * 0.12);
            QPainterPath wave;
            wave.moveTo(x, bodyRect.top());
            wave.cubicTo(x + 4, c.y() - bd * 0.3, x - 4, c.y() - bd * 0.15, x + 1, c.y());
            p.drawPath(wave);
        }
    }
    p.restore();

    const QPointF eye(bodyRect.right() - bl * 0.14, c.y() - bd * 0.12);
    // The minimum keeps the eye visible on thin bodies: an eel's depth of 8.64 would give a radius
    // of only 0.95.
    const double er = std::max(2.0, bd * 0.11);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(eye, er, er);
    p.setBrush(Qt::black);
    p.drawEllipse(eye + QPointF(er * 0.25, 0), er * 0.55, er * 0.55);
    p.setPen(QPen(body.darker(200), 1));
    // Qt counts arc angles in sixteenths of a degree from three o'clock, so this is the right-hand
    // side of the ellipse, from -60 to 60 degrees.
    p.drawArc(QRectF(bodyRect.right() - bl * 0.28, c.y() - bd * 0.3, bl * 0.12, bd * 0.6), -60 * 16, 120 * 16);
    p.end();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// Returns the exit status, so that a caller can report and set its result in one statement.
int fail(const QString &message)
{
    std::fprintf(stderr, "mkbiolife: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return fail(QStringLiteral("usage: mkbiolife <biolife.sql> <biolife.db>"));

    QFile sql(args.at(1));
    if (!sql.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(QStringLiteral("cannot read %1").arg(args.at(1)));
    const QString script = QString::fromUtf8(sql.readAll());

    const QString target = args.at(2);
    // All work goes into a file beside the target, so a failing statement or picture leaves an
    // existing target as it was.
    const QString temp = target + QStringLiteral(".part");
    // A leftover from an interrupted run would still hold its tables.
    QFile::remove(temp);

    int rc = 0;
    {
        // The handle and the queries live in this block because they must be gone before
        // removeDatabase is called on the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mkbiolife"));
        db.setDatabaseName(temp);
        if (!db.open())
            return fail(db.lastError().text());
        // One transaction for script and pictures spares SQLite a commit per statement.
        db.transaction();
        QSqlQuery q(db);
        for (const QString &statement : splitStatements(script)) {
            if (!q.exec(statement)) {
                rc = fail(QStringLiteral("%1\n%2").arg(q.lastError().text(), statement.left(200)));
                break;
            }
        }
        if (rc == 0) {
            QSqlQuery rows(db);
            // The rowid picks out one row even if a species number occurs twice.
            rows.exec(QStringLiteral("SELECT rowid, \"Species No\", \"Category\" FROM \"biolife\""));
            QSqlQuery update(db);
            update.prepare(QStringLiteral("UPDATE \"biolife\" SET \"Graphic\" = ? WHERE rowid = ?"));
            while (rows.next()) {
                // Values bind by position: picture first, then rowid.
                update.addBindValue(drawFish(rows.value(1).toInt(), rows.value(2).toString()));
                update.addBindValue(rows.value(0));
                if (!update.exec()) {
                    rc = fail(update.lastError().text());
                    break;
                }
            }
        }
        if (rc == 0)
            db.commit();
        else
            db.rollback();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("mkbiolife"));
    if (rc != 0) {
        QFile::remove(temp);
        return rc;
    }
    // QFile::rename does not replace an existing file, so the old target has to go first.
    QFile::remove(target);
    if (!QFile::rename(temp, target))
        return fail(QStringLiteral("cannot write %1").arg(target));
    return 0;
}
