/*
 * Sets up and refreshes the main window for the client side of the program. ClientCreate runs
 * once: it fills the year list and the lookup combo boxes, tags the toolbar buttons, builds the
 * required/optional control lists and tints the required ones. ClientPrepare and ClientActivate
 * then set up the period frames, tabs, geometry and title. The file-level globals (CurrentMode,
 * OrderBy and the two control lists) are shared state. BuildControlLists must run before anything
 * reads RequiredControls or OptionalControls.
 */
#include "windows/client_app.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolButton>
#include <charconv>
#include <variant>

#include "records/constants.h"
#include "records/data_records.h"
#include "server_link/globals.h"
#include "server_link/server_options.h"
#include "sql/sort_orders.h"
#include "sql/value_texts.h"
#include "windows/animation_module.h"
#include "windows/main_window.h"
#include "windows/message_window.h"
#include "windows/period_frame.h"
#include "windows/platform/keyboard_layout.h"
#include "windows/platform/language_setting.h"
#include "windows/platform/page_control.h"
#include "windows/platform/screens.h"

std::uint8_t CurrentMode = 0;
std::string OrderBy;
QList<QWidget*> RequiredControls;
QList<QWidget*> OptionalControls;

namespace {

// The option's value as an integer: a stored text is read as decimal digits, and
// anything unreadable counts as 0.
int OptionToInt(const TOptionValue& value)
{
    if (const auto* number = std::get_if<std::int64_t>(&value))
        return static_cast<int>(*number);
    if (const auto* flag = std::get_if<bool>(&value))
        return *flag ? 1 : 0;
    if (const auto* real = std::get_if<double>(&value))
        return static_cast<int>(*real);
    if (const auto* currency = std::get_if<TCurrency>(&value))
        return static_cast<int>(currency->ToDouble());
    const std::string& text = std::get<std::string>(value);
    int result = 0;
    // from_chars accepts only a whole decimal number: "42" gives 42 and "-5" gives -5, but "+5", "
    // 7", "12a" or a value too large for int all fall back to 0.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
    return error == std::errc() && end == text.data() + text.size() ? result : 0;
}

// Takes ownership of the record and passes it on. The combo box is cleared first, so calling this
// again replaces its items rather than adding to them, and the items keep the order in which the
// values come back.
void FillCombo(QComboBox* combo, std::unique_ptr<TSQLRecord> record, const char* field, bool distinct)
{
    std::vector<std::string> values;
    FillFieldValues(std::move(record), values, field, std::string(), distinct);
    combo->clear();
    for (const std::string& value : values)
        combo->addItem(QString::fromStdString(value));
}

}  // namespace

// The three basis choices, in the index order 0..2 that the period selectors use; ClientPrepare
// starts both selectors at 0.
QList<QString> BasisTexts()
{
    return {QStringLiteral("ПО ДАТЕ ВВОДА ЗАПИСИ"), QStringLiteral("ПО ДАТЕ УКУСА КЛЕЩЁМ"),
            QStringLiteral("ПО ДАТЕ ОБРАЩЕНИЯ")};
}

void ClientCreate()
{
    TfrmMain* window = frmMain;
    LanguageSetting::Record(QStringLiteral("ru"));

    for (std::string_view year : YearList)
        window->cbbCurrentYear->addItem(QString::fromUtf8(year.data(), static_cast<int>(year.size())));
    // The stored option is used as an index into the year combo, not as a year value; when the
    // option is missing, the default 0 selects the first entry.
    window->cbbCurrentYear->setCurrentIndex(OptionToInt(GetMOOption("CurrentYear", std::int64_t{0})));

    // The text output of SetKeyboardLayout is deliberately discarded.
    QString ignored;
    SetKeyboardLayout(KeyboardLayout::LangRussian, ignored);

    window->pcMain->hideAllTabs();

    SetTag(window->btnAdd, 0);
    SetTag(window->btnEdit, 1);
    SetTag(window->btnDel, 2);
    SetTag(window->btnSetting, 3);
    SetTag(window->btnAbout, 4);
    SetTag(window->btnStatistics, 5);
    SetTag(window->btnHelp, 6);
    SetTag(window->btnInfo, 7);
    // btnInfo and btnInfoAdmin both get tag 7, so the two buttons cannot be told apart by tag
    // alone.
    SetTag(window->btnInfoAdmin, 7);
    SetTag(window->btnExport, 8);
    SetTag(window->btnWork, 9);
    SetTag(window->btnObrab, 10);

    // Only the bite-place list comes from its own record type without distinct. The other lists
    // take unique values of single fields from TSQLRecs.
    FillCombo(window->cbbMestoUkusa, std::make_unique<TSQLMestoUkusa>(), "Name", false);
    FillCombo(window->cbbFam, std::make_unique<TSQLRecs>(), "Fam", true);
    FillCombo(window->cbbIm, std::make_unique<TSQLRecs>(), "Im", true);
    FillCombo(window->cbbOt, std::make_unique<TSQLRecs>(), "Ot", true);
    FillCombo(window->cbbMestoName, std::make_unique<TSQLRecs>(), "MestoName", true);
    FillCombo(window->cbbRegion, std::make_unique<TSQLRecs>(), "UkusRegion", true);
    FillCombo(window->cbbLocality, std::make_unique<TSQLRecs>(), "UkusLocality", true);
    FillCombo(window->cbbStreet, std::make_unique<TSQLRecs>(), "UkusStreet", true);
    FillCombo(window->cbbOblUkusa, std::make_unique<TSQLRecs>(), "OblUkusa", true);

    BuildControlLists();
    // lastIndex of size - 1 tints all nine required controls; the optional controls keep their
    // default colour.
    SetControlsColor(RequiredControls, static_cast<int>(RequiredControls.size()) - 1, QColor(160, 210, 255));
    // On the first call OrderBy is still empty, so this sets the first sort order for record ids.
    OrderBy = ToggleSortOrder(OrderBy, " ORDER BY r.id ?");
}

void BuildControlLists()
{
    TfrmMain* w = frmMain;
    RequiredControls = {w->dedtDr,       w->dedtDateNapad, w->dedtDateObr,   w->dedtDateIzvl, w->dedtTimeIzvl,
                        w->cbbRegion,    w->cbbLocality,   w->cbbMestoUkusa, w->cbbOblUkusa};
    OptionalControls = {w->cbbFam,    w->cbbIm,   w->cbbOt,   w->dedtDateImmunog, w->dedtDateVakzin,
                        w->cbbStreet, w->edtHouse, w->edtFlat, w->mComment};
}

void SetControlsColor(const QList<QWidget*>& controls, int lastIndex, const QColor& color)
{
    // Both bounds are checked: a lastIndex past the end stops at the end of the list, and a
    // negative lastIndex tints nothing.
    for (int i = 0; i <= lastIndex && i < controls.size(); ++i) {
        QWidget* control = controls.at(i);
        // Only editable input widgets are tinted; any other widget in the list is skipped
        // unchanged.
        const bool framed = qobject_cast<QLineEdit*>(control) || qobject_cast<QDateTimeEdit*>(control) ||
                            qobject_cast<QComboBox*>(control) || qobject_cast<QPlainTextEdit*>(control);
        if (!framed)
            continue;
        QPalette palette = control->palette();
        palette.setColor(QPalette::Base, color);
        control->setPalette(palette);
        // The colour is also stored as the dynamic property "focusColor" for code that reads it by
        // that name.
        control->setProperty("focusColor", color);
    }
}

void ClientPrepare()
{
    TfrmMain* window = frmMain;
    FitToWorkArea();
    for (TfrOP* frame : {window->frStatOP, window->frExportOP}) {
        frame->cbbOPSelector->clear();
        frame->cbbOPSelector->addItems(BasisTexts());
        frame->cbbOPSelector->setCurrentIndex(0);
    }
    window->pnlMenu->hide();
    window->pcMain->setTabVisible(window->tsStatistics, true);
    ResetPeriod(window->frStatOP->dedtBegin, window->frStatOP->dedtEnd);
    // A CurrentMO of -1 hides the statistics work panel and the export tab. The export period is
    // only reset when that tab will be shown.
    if (CurrentMO == -1) {
        window->pnlStatWork->hide();
        window->pcMain->setTabVisible(window->tsExport, false);
    } else {
        ResetPeriod(window->frExportOP->dedtBegin, window->frExportOP->dedtEnd);
        window->pcMain->setTabVisible(window->tsExport, true);
    }
    window->pcMain->setActivePage(window->tsStatistics);
}

void FitToWorkArea()
{
    frmMain->setGeometry(Screens::WorkAreaOf(frmMain));
}

void ClientActivate()
{
    FitToWorkArea();
    SetProgramTitle(QString::fromStdString(ProgramTitle), ClientVersion);
    AdjustSortButton(frmMain->btnMenu, frmMain->btnSort);
}

void SetProgramTitle(const QString& title, float version)
{
    TfrmMain* window = frmMain;
    const QString s = title + QString::fromStdString(VersionToText(version));
    // The tooltip is set before the early return below, so a wide label gets it even when the
    // title has not changed.
    if (window->lblInfo->width() > 580)
        window->lblInfo->setToolTip(s);
    // Skips all widget updates when the display name already matches, e.g. on repeated activation.
    if (QApplication::applicationDisplayName() == s)
        return;
    QApplication::setApplicationDisplayName(s);
    window->setWindowTitle(s);
    window->lblPO->setText(s);
    window->lblInfo->setText(s);
    if (frmMessage != nullptr)
        frmMessage->setWindowTitle(s);
}

void AdjustSortButton(QToolButton* menuButton, QToolButton* sortButton)
{
    // With a gap under 190 px the button shows no text and shrinks to 54 px; for example, menu x =
    // 300 and sort x = 150 give a gap of 150, so it shrinks.
    if (menuButton->x() - sortButton->x() < 190) {
        sortButton->setText(QString());
        sortButton->resize(54, sortButton->height());
    } else {
        sortButton->setText(QStringLiteral("Сортировка"));
        sortButton->resize(186, sortButton->height());
    }
}

void ClientShow()
{
    // Focus goes to the list grid only when the list page is active.
    if (frmMain->pcMain->activePage() == frmMain->tsList)
        frmMain->dgList->setFocus();
}

void ClientOnClose()
{
    // The window is faded to alpha 0 first and closed only in the callback.
    AnimateAlphaBlend(frmMain, 0, [](QWidget* window) { window->close(); });
}
