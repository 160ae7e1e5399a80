#pragma once
// The main window: a borderless window with its own title bar and one page
// control holding every page of the client. After login it offers the statistics
// page and, unless the current organisation is -1, the export page; the
// data-entry pages and the side menu stay hidden.
//
// The window's work is done by the procedures of windows/client_app.h, which
// reach it through the global frmMain; its handlers forward to them.

#include <QWidget>

class PageControl;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableView;
class QToolButton;
class TfrOP;

// A button's command tag (the dynamic property "tag"; 0 when unset).
int Tag(const QObject* object);
void SetTag(QObject* object, int tag);

class TfrmMain : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Click handlers of the report buttons (sender: the pressed button).
    void btnStatExcelClick(QObject* sender);
    void btnExportExcelClick(QObject* sender);
    void btnCloseClick();

    // Title bar.
    QWidget* pnlTitle;
    QLabel* lblInfo;
    QWidget* pnlSaveHolder;
    QToolButton* btnSave;
    QWidget* pnlCloseHolder;
    QToolButton* btnClose;
    // Page frame.
    QWidget* pnlHolderBG;
    PageControl* pcMain;
    QLabel* lblCountInfo;
    QWidget* pnlMenu;

    // Pages, in their order.
    QWidget* tsList;
    QWidget* tsDataPat;
    QWidget* tsDataInfo;
    QWidget* tsSetting;
    QWidget* tsAbout;
    QWidget* tsHelp;
    QWidget* tsInfo;
    QWidget* tsStatistics;
    QWidget* tsExport;
    QWidget* tsWork;
    QWidget* tsObrab;

    // Statistics page.
    TfrOP* frStatOP;
    QToolButton* btnStatPril1;
    QToolButton* btnStatPril2;
    QToolButton* btnStatPril2CGIE;
    QToolButton* btnStatPril3;
    QToolButton* btnStatRemaining;
    QToolButton* btnStatObrab;
    QWidget* pnlStatWork;
    QToolButton* PngSpeedButton1;
    // Export page.
    TfrOP* frExportOP;
    QToolButton* btnExportExcel;
    QToolButton* btnExportListUnic;
    QToolButton* btnExportExcelPodZabol;

    // Controls of the data-entry pages that the window's creation fills or tags.
    QToolButton* btnAdd;
    QToolButton* btnEdit;
    QToolButton* btnDel;
    QToolButton* btnInfo;
    QToolButton* btnSort;
    QToolButton* btnMenu;
    QToolButton* btnInfoAdmin;
    QToolButton* btnMenuAdmin;
    QToolButton* btnAuditorMenu;
    QToolButton* btnMenuClose;
    QToolButton* btnStatistics;
    QToolButton* btnExport;
    QToolButton* btnHelp;
    QToolButton* btnAbout;
    QToolButton* btnWork;
    QToolButton* btnObrab;
    QToolButton* btnUpdate;
    QToolButton* btnSetting;
    QTableView* dgList;
    QComboBox* cbbCurrentYear;
    QLabel* lblPO;  // the program's title on the about page
    QComboBox* cbbMestoUkusa;
    QComboBox* cbbFam;
    QComboBox* cbbIm;
    QComboBox* cbbOt;
    QComboBox* cbbMestoName;
    QComboBox* cbbRegion;
    QComboBox* cbbLocality;
    QComboBox* cbbStreet;
    QComboBox* cbbOblUkusa;
    QDateEdit* dedtDr;
    QDateEdit* dedtDateNapad;
    QDateEdit* dedtDateObr;
    QDateEdit* dedtDateIzvl;
    QDateTimeEdit* dedtTimeIzvl;
    QDateEdit* dedtDateImmunog;
    QDateEdit* dedtDateVakzin;
    QLineEdit* edtHouse;
    QLineEdit* edtFlat;
    QPlainTextEdit* mComment;

signals:
    void closed();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* createTitleBar();
    void createPages();
    QWidget* createStatisticsPage();
    QWidget* createExportPage();
    void createDataEntryPages();
    void createSideMenu();
};

// The one main window, from its creation after login to the end of the program.
extern TfrmMain* frmMain;
