// The lines of wrapped texts: a text that needs full shaping (any script
// beyond Latin-1) keeps the lines a Latin-1 text keeps, each at its own place,
// never drawn over another.

#include "enginetest.h"
#include "textshaper.h"

#include <map>
#include <vector>

using namespace Tabulon;

using namespace Qt::StringLiterals;

namespace {

/** The font of the composed reports' cells. */
QFont cellFont()
{
    QFont f(u"Arial"_s);
    f.setPointSize(12);
    return f;
}

/** One laid-out line of shaped glyphs: the spans of its spacing glyphs, where they begin and end, its height. */
struct ShapedLine
{
    std::vector<std::pair<double, double>> spans; // glyphs that take room of their own (not marks nor blanks)
    double left = 1e9;
    double right = -1e9;
    double top = 1e9;
    double bottom = -1e9;
};

/** The shaped runs' glyphs gathered by baseline, top to bottom; blanks, which leave no mark, left out. */
std::map<double, ShapedLine> linesOf(const std::vector<textshaper::ShapedRun> &runs, const QFont &font)
{
    const QRawFont &own = textshaper::metrics(font).rawFont();
    std::map<double, ShapedLine> lines;
    for (const textshaper::ShapedRun &run : runs) {
        // A run without a face stands for characters no font has: the text font's missing glyph.
        const QRawFont &raw = textshaper::hasFace(run.rawFont) ? run.rawFont : own;
        const QChar space(u' ');
        quint32 blank = 0;
        int count = 1;
        raw.glyphIndexesForChars(&space, 1, &blank, &count);
        for (size_t i = 0; i < run.glyphs.size(); ++i) {
            const quint32 glyph = run.glyphs[i];
            if (glyph == blank && blank != 0)
                continue;
            QPointF advance;
            raw.advancesForGlyphIndexes(&glyph, &advance, 1);
            const QPointF at = run.positions[i];
            ShapedLine &l = lines[std::round(at.y() * 64) / 64];
            if (advance.x() > 0.5)
                l.spans.emplace_back(at.x(), at.x() + advance.x());
            l.left = std::min(l.left, at.x());
            l.right = std::max(l.right, at.x() + advance.x());
            l.top = std::min(l.top, at.y() - raw.ascent());
            l.bottom = std::max(l.bottom, at.y() + raw.descent());
        }
    }
    return lines;
}

/** How far the widest two spans of a line lie over each other (kerning lets neighbours touch a little). */
double widestOverlap(const ShapedLine &line)
{
    double widest = 0;
    for (size_t i = 0; i < line.spans.size(); ++i)
        for (size_t j = i + 1; j < line.spans.size(); ++j)
            widest = std::max(widest, std::min(line.spans[i].second, line.spans[j].second)
                                          - std::max(line.spans[i].first, line.spans[j].first));
    return widest;
}

/** The width of text's widest word, as one line. */
double widestWord(const QFont &font, const QString &text)
{
    double widest = 0;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts))
        widest = std::max(widest, textshaper::textWidth(font, word));
    return widest;
}

} // namespace

class tst_TextLines : public QObject
{
    Q_OBJECT
private slots:
    void linesOfAShapedTextNeverOverlap_data();
    void linesOfAShapedTextNeverOverlap();
    void shapedPathKeepsTheLatinLines_data();
    void shapedPathKeepsTheLatinLines();
};

void tst_TextLines::linesOfAShapedTextNeverOverlap_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("lines"); // the lines the box has room for
    const QList<std::pair<const char *, QString>> texts = {
        {"en dash", u"Antigua – and Barbuda"_s},   {"euro sign", u"Bosnia and Herzegovina€"_s},
        {"Greek", u"Βοσνία και Ερζεγοβίνη"_s},     {"Cyrillic", u"Босния и Герцеговина"_s},
        {"Arabic", u"البوسنة والهرسك"_s},          {"Hebrew", u"בוסניה והרצגובינה"_s},
        {"Devanagari", u"बोस्निया और हर्ज़ेगोविना"_s}, {"Thai", u"บอสเนีย และ เฮอร์เซโกวีนา"_s},
        {"CJK", u"波斯尼亚 和 黑塞哥维那"_s},      {"mixed", u"Antigua و Barbuda – Антигуа и Барбуда"_s},
    };
    const QFont font = cellFont();
    for (const auto &[name, text] : texts) {
        // From the widest word (every line fits) to wider than the whole text.
        const double widest = widestWord(font, text);
        const double whole = textshaper::textWidth(font, text);
        for (const double width : {widest + 1, widest * 1.4, widest * 2.2, whole + 4})
            for (const int lines : {1, 2, 4})
                QTest::addRow("%s, %d px, %d line(s)", name, int(width), lines) << text << width << lines;
    }
}

void tst_TextLines::linesOfAShapedTextNeverOverlap()
{
    QFETCH(QString, text);
    QFETCH(double, width);
    QFETCH(int, lines);
    const QFont font = cellFont();
    const textshaper::FontMetrics &fm = textshaper::metrics(font);
    const QRectF box(10, 20, width, lines * fm.lineHeight() * 1.2);
    for (const textshaper::HAlign align : {textshaper::HAlign::Left, textshaper::HAlign::Right}) {
        std::vector<textshaper::ShapedRun> runs;
        textshaper::layoutShaped(font, text, box, align, true, runs);
        const std::map<double, ShapedLine> kept = linesOf(runs, font);
        QVERIFY(!kept.empty());
        QVERIFY2(int(kept.size()) <= lines, qPrintable(u"%1 lines kept"_s.arg(kept.size())));
        double above = box.top() - 0.5;
        for (const auto &[baseline, line] : kept) {
            // One line's glyphs side by side within the width; below the line above.
            QVERIFY2(widestOverlap(line) < 3,
                     qPrintable(u"glyphs of the line at %1 overlap by %2 px"_s.arg(baseline).arg(widestOverlap(line))));
            QVERIFY(line.left >= box.left() - 0.5);
            QVERIFY(line.right <= box.right() + 0.5);
            QVERIFY2(line.top >= above,
                     qPrintable(u"the line at %1 starts at %2, above %3"_s.arg(baseline).arg(line.top).arg(above)));
            above = line.bottom - 0.5;
        }
    }
}

void tst_TextLines::shapedPathKeepsTheLatinLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("align");
    const QStringList texts = {u"Antigua and Barbuda"_s, u"Bosnia and Herzegovina"_s,
                               u"Saint Vincent and the Grenadines"_s, u"Zürich, Ærø and Malmö"_s,
                               u"one\ntwo three\n\nfour"_s};
    for (const QString &text : texts)
        for (const int width : {90, 130, 170, 400})
            for (const int lines : {1, 2, 5})
                for (const auto align : {textshaper::HAlign::Left, textshaper::HAlign::Center})
                    QTest::addRow("%s, %d px, %d line(s), %s", qPrintable(QString(text).replace(u'\n', u'/')), width,
                                  lines, align == textshaper::HAlign::Left ? "left" : "centred")
                        << text << double(width) << lines << int(align);
}

void tst_TextLines::shapedPathKeepsTheLatinLines()
{
    QFETCH(QString, text);
    QFETCH(double, width);
    QFETCH(int, lines);
    QFETCH(int, align);
    QFont font = cellFont();
    font.setKerning(false); // the Latin-1 path places characters by their advances alone
    const textshaper::FontMetrics &fm = textshaper::metrics(font);
    QVERIFY(fm.isSimple(text));
    const QRectF box(10, 20, width, lines * fm.lineHeight() + 2);
    std::vector<textshaper::SimpleLine> simple;
    textshaper::layoutSimple(fm, text, box, textshaper::HAlign(align), true, simple);
    std::vector<textshaper::ShapedRun> runs;
    textshaper::layoutShaped(font, text, box, textshaper::HAlign(align), true, runs);
    const std::map<double, ShapedLine> shaped = linesOf(runs, font);
    // The same lines at the same places: baselines and where each line starts.
    std::vector<textshaper::SimpleLine> drawn;
    for (const textshaper::SimpleLine &l : simple)
        if (l.length > 0 && !text.mid(l.start, l.length).trimmed().isEmpty())
            drawn.push_back(l);
    QCOMPARE(shaped.size(), drawn.size());
    auto line = shaped.begin();
    for (const textshaper::SimpleLine &l : drawn) {
        QVERIFY2(std::abs(line->first - l.baseline) < 0.5,
                 qPrintable(u"baseline %1, Latin-1 %2"_s.arg(line->first).arg(l.baseline)));
        QVERIFY2(std::abs(line->second.left - l.x) < 0.5,
                 qPrintable(u"line starts at %1, Latin-1 at %2"_s.arg(line->second.left).arg(l.x)));
        ++line;
    }
}

TABULON_ENGINE_TEST_MAIN(tst_TextLines)
#include "tst_textlines.moc"
