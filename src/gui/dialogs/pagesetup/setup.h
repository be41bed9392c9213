#pragma once

#include "form.h"
#include "maskedit.h"
#include "memo.h"
#include "pagesetupfile.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QString>

using namespace Tabulon;

// The types of the controls that callers read are complete here.
class QGroupBox;
class QLabel;
class QPushButton;
namespace Tabulon {
class SpeedButton;
class TUpDown;
} // namespace Tabulon

/**
 * The "Page Setup" dialog. Its controls are the only store of the page
 * settings while a print job runs: callers read the margin and decimal boxes'
 * texts (blanks to be removed, then converted strictly), portrait when po0 is
 * checked and landscape otherwise, fasela's checked state and reportheader's
 * lines. The dialog checks none of the values.
 *
 * Creation loads the settings file; the first showing loads it once more;
 * "Save Settings" writes it and is enabled exactly while the controls hold
 * changes not yet read from or written to the file. Ok and Cancel only close
 * the dialog, with the results mrOk and mrCancel; so does the close box, with
 * mrCancel.
 */
class Tsetup : public Form
{
    Q_OBJECT
public:
    /** Modal results of the dialog. */
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;

    explicit Tsetup(QWidget *parent = nullptr);
    ~Tsetup() override;

    /**
     * The settings file as the program names it, relative to the current
     * directory at each access: "./prsetup.ini" (".\prsetup.ini" on Windows).
     */
    static QString settingsFileName();

    QGroupBox *GroupBox1; // " Margins "
    QGroupBox *GroupBox2; // " Numbers "
    QGroupBox *GroupBox3; // " Orientation "
    QLabel *Label1;       // "Bottom"
    QLabel *Label2;       // "Top"
    QLabel *Label3;       // "Left"
    QLabel *Label4;       // "Right"
    QLabel *Label5;       // "Decimal Places"
    QLabel *Label6;       // "Report" / "Header"

    TMaskEdit *bottommargin;
    TMaskEdit *topmargin;
    TMaskEdit *leftmargin;
    TMaskEdit *rightmargin;
    TMaskEdit *digitno;
    TUpDown *UpDown1; // digitno
    TUpDown *UpDown2; // topmargin
    TUpDown *UpDown3; // rightmargin
    TUpDown *UpDown4; // bottommargin
    TUpDown *UpDown5; // leftmargin

    QCheckBox *fasela;
    QRadioButton *po0; // "Portrait"
    QRadioButton *po1; // "Landscape"
    TMemo *reportheader;

    SpeedButton *save;
    SpeedButton *cancel;
    SpeedButton *Ok;
    QPushButton *BitBtn1; // hidden, ends the dialog with mrOk
    QPushButton *BitBtn2; // hidden, ends the dialog with mrCancel

    /** The settings as the controls hold them now (texts untrimmed). */
    PageSetupSettings settings() const;

    /** A margin or decimal box changed: marks unsaved changes. */
    void bottommarginChange(QObject *sender);
    /** The separator box, an orientation button or the header changed: marks unsaved changes. */
    void po0Click(QObject *sender);
    /**
     * Writes every setting to the settings file in one replacement of it;
     * throws Error, with the file unchanged, when that fails.
     */
    void saveClick(QObject *sender);
    void OkClick(QObject *sender);
    void cancelClick(QObject *sender);

protected:
    void FormCreate() override;
    void FormShow() override;
    void showEvent(QShowEvent *event) override;
    /** Escape and the close box end the dialog with mrCancel. */
    void reject() override;

private:
    void buildControls();
    void loadSettings();
    void readSettings();
    void writeSettings();

    bool m_reloadOnShow = true;
};
