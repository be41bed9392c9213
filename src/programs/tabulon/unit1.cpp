#include "unit1.h"

#include "controls.h"
#include "headingpicture.h"
#include <tabulon/tablename.h>
#include <tabulon/tabulonerror.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPixmap>
#include <QResizeEvent>

using namespace Tabulon;

namespace {

// Outer size 624 x 375 less a frame of 4 px at each side and a 23 px caption.
constexpr int kClientWidth = 616;
constexpr int kClientHeight = 348;
constexpr int kPanelWidth = 194;
const QString kCaption = QStringLiteral("Tabulon Example");
// Stored colour values (blue in the high byte) of the grid's column titles and
// of every second column's cells.
constexpr int kColumnTitleColor = 7176843;
constexpr int kAlternateColumnColor = 15400959;
// The pale captions of the panel's buttons get a dark outline (the heading's
// brown), so that they read on every part of the picture in every state.
const QColor kCaptionOutline(46, 22, 4);

// The folder of the sample table: <prefix>/share/tabulon beside the program's
// <prefix>/bin, as installed (and as built: build/share/tabulon beside
// build/bin); the program's own folder when that one holds no table.
QString sampleTableFolder()
{
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString shared = QDir::cleanPath(programDir + QStringLiteral("/../share/tabulon"));
    if (QFileInfo::exists(shared + QStringLiteral("/biolife.db")))
        return shared + QLatin1Char('/');
    return programDir + QLatin1Char('/');
}

void setTextColor(QWidget *w, const QColor &color)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::ButtonText, color);
    pal.setColor(QPalette::WindowText, color);
    w->setPalette(pal);
}

} // namespace

TForm1::TForm1(QWidget *parent)
    : Form(parent)
{
    setWindowTitle(kCaption);
    setFont(ui::pixelFont(QStringLiteral("MS Sans Serif"), 11));
    move(102, 106);
    resize(kClientWidth, kClientHeight);

    DataSource1 = new DataSource(this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));

    Table1 = new Table(this);
    Table1->setObjectName(QStringLiteral("Table1"));
    DataSource1->setDataSet(Table1);

    DBGrid1 = new DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setFrameShape(QFrame::NoFrame);
    DBGrid1->setFont(ui::pixelFont(QStringLiteral("MS Sans Serif"), 11));
    DBGrid1->setColor(ui::colorFromBGR(14155775));
    DBGrid1->setFixedColor(ui::colorFromBGR(14155775));
    DBGrid1->setTitleFont(ui::pixelFont(QStringLiteral("MS Sans Serif"), 13));
    DBGrid1->setTitleFontColor(ui::colorFromBGR(15919855));
    DBGrid1->setOptions(DBGrid::Editing | DBGrid::Titles | DBGrid::Indicator | DBGrid::ColumnResize
                        | DBGrid::ColumnLines | DBGrid::Tabs | DBGrid::AlwaysShowSelection | DBGrid::ConfirmDelete
                        | DBGrid::CancelOnExit | DBGrid::FilterRow);
    const char *const fieldNames[] = {"Species No",  "Category",  "Common_Name", "Species Name",
                                      "Length (cm)", "Length_In", "Notes",       "Graphic"};
    for (int i = 0; i < 8; ++i) {
        Column *column = DBGrid1->columns()->add();
        column->setFieldName(QString::fromLatin1(fieldNames[i]));
        column->setTitleColor(ui::colorFromBGR(kColumnTitleColor));
        if (i % 2 == 1)
            column->setColor(ui::colorFromBGR(kAlternateColumnColor));
    }
    DBGrid1->setDataSource(DataSource1);

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel2->setLineWidth(1);
    Panel2->setAutoFillBackground(true);
    QPalette panelPalette = Panel2->palette();
    panelPalette.setColor(QPalette::Window, ui::colorFromBGR(5456181));
    Panel2->setPalette(panelPalette);

    Image2 = new QLabel(Panel2);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(QPixmap::fromImage(headingPicture()));
    Image2->setAlignment(Qt::AlignCenter);
    Image2->setGeometry(0, 1, 192, 550);

    TabulonButton1 = new TTabulonButton(Panel2);
    TabulonButton1->setObjectName(QStringLiteral("TabulonButton1"));
    TabulonButton1->setGeometry(21, 144, 140, 65);
    TabulonButton1->setCaption(QStringLiteral("Tabulon"));
    TabulonButton1->setFlat(true);
    TabulonButton1->setCursor(Qt::PointingHandCursor);
    TabulonButton1->setFont(ui::pixelFont(QStringLiteral("Times New Roman"), 19, true));
    setTextColor(TabulonButton1, ui::colorFromBGR(13619629));
    TabulonButton1->setCaptionOutline(kCaptionOutline);
    TabulonButton1->setDbgrid(DBGrid1);

    SpeedButton1 = new SpeedButton(Panel2);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(18, 291, 153, 36);
    SpeedButton1->setCaption(QStringLiteral("Close"));
    SpeedButton1->setFlat(true);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    SpeedButton1->setFont(ui::pixelFont(QStringLiteral("Times New Roman"), 24, true));
    setTextColor(SpeedButton1, ui::colorFromBGR(13619629));
    SpeedButton1->setCaptionOutline(kCaptionOutline);
    connect(SpeedButton1, &SpeedButton::activated, this, [this] { SpeedButton1Click(SpeedButton1); });

    // The panel fills the client height; the Close button keeps its distance to the bottom.
    m_closeBottomGap = kClientHeight - (291 + 36);
    Panel2->setGeometry(0, 0, kPanelWidth, kClientHeight);
    DBGrid1->setGeometry(kPanelWidth, 0, kClientWidth - kPanelWidth, kClientHeight);
}

TForm1::TForm1(const QString &tableName, QWidget *parent)
    : TForm1(parent)
{
    m_named = true;
    m_tableName = tableName;
}

TForm1::~TForm1() = default;

void TForm1::FormCreate()
{
    if (m_named) {
        openNamedTable();
        return;
    }
    // Found from the executable's place, whatever the current directory is.
    Table1->setDatabaseName(sampleTableFolder());
    Table1->setTableName(QStringLiteral("biolife.db"));
    Table1->open();
}

void TForm1::openNamedTable()
{
    // The sample's columns mean nothing on another table: the grid shows its fields.
    DBGrid1->columns()->clear();
    QString error;
    const TableName name = parseTableName(m_tableName, &error);
    if (!name.isValid())
        throw Error(error); // never echoes a password the name held
    // The title names the table even when it does not open, so that the error
    // box can be told apart from another window's.
    const QString shown = name.displayName();
    setWindowTitle(QStringLiteral("%1 - %2").arg(shown, kCaption));
    Table1->setSource(name);
    Table1->open();
    if (Table1->isReadOnly())
        setWindowTitle(QStringLiteral("%1 (read-only) - %2").arg(shown, kCaption));
    // One column a field, coloured as the sample's columns are.
    int i = 0;
    for (const auto &field : Table1->fields()) {
        Column *column = DBGrid1->columns()->add();
        column->setFieldName(field->fieldName());
        column->setTitleColor(ui::colorFromBGR(kColumnTitleColor));
        if (i++ % 2 == 1)
            column->setColor(ui::colorFromBGR(kAlternateColumnColor));
    }
}

void TForm1::SpeedButton1Click(QObject *)
{
    close();
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    Form::resizeEvent(event);
    const int w = width(), h = height();
    Panel2->setGeometry(0, 0, kPanelWidth, h);
    DBGrid1->setGeometry(kPanelWidth, 0, std::max(0, w - kPanelWidth), h);
    SpeedButton1->move(SpeedButton1->x(), h - m_closeBottomGap - SpeedButton1->height());
}

void TForm1::keyPressEvent(QKeyEvent *event)
{
    // Escape belongs to the grid (it gives up a row's edits); it never closes the window.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    Form::keyPressEvent(event);
}
