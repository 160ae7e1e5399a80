/*
 * Builds the settings page and loads its reporting year. The constructor stacks three parts: the
 * year combo filled from YearList, a FigureGroup whose six whole-number stock edits are placed by
 * the StockEdits table, and a row of hidden admin buttons wired to the admin handlers. load reads
 * the organisation option "CurrentYear" and selects it as a combo index; a failed read ends the
 * load with the link's reason and leaves the selection as it was.
 */
#include "windows/pages/settings_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <charconv>
#include <variant>

#include "records/constants.h"
#include "server_link/server_options.h"
#include "windows/pages/admin_commands.h"
#include "windows/pages/figure_group.h"
#include "windows/pages/server_reason.h"
#include "windows/widgets/widget_style.h"

namespace {

// The option's value as an integer: a stored text is read as decimal digits, and
// anything unreadable counts as 0.
int OptionToInt(const TOptionValue& value)
{
    // Each numeric alternative is narrowed to int; a double or a currency is truncated toward
    // zero, so 2.9 gives 2 and -2.9 gives -2.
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
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
    // The digits must fill the whole text: "12" gives 12, "12a" stops at 'a' and gives 0, and an
    // empty text, a leading space or a value beyond int gives 0; "-3" gives -3.
    return error == std::errc() && end == text.data() + text.size() ? result : 0;
}

// One stock figure's controls: the object names of its edit and label, their places in the group,
// and the label's UTF-8 caption.
struct StockEdit {
    const char* edit;
    QPoint editAt;
    const char* label;
    QPoint labelAt;
    const char* caption;
};

constexpr int StockLength = 7;

// Entry i becomes remainingEdits()[i], which stocks.cpp pairs with StockFields[i], so both tables
// must keep the IGMO to ANAO order.
const std::array<StockEdit, 6> StockEdits = {{
    {"edtRemainingIGMO", {290, 45}, "lblRemainingIGMO", {15, 48}, "Иммуноглобулин в ЛПО, мл"},
    {"edtRemainingIGAO", {743, 45}, "lblRemainingIGAO", {450, 48}, "Иммуноглобулин в аптеке, мл"},
    {"edtRemainingYOMO", {290, 98}, "lblRemainingYOMO", {15, 101}, "Йодантипирина в ЛПО, табл"},
    {"edtRemainingYOAO", {743, 98}, "lblRemainingYOAO", {450, 101}, "Йодантипирина в аптеке, табл"},
    {"edtRemainingANMO", {290, 150}, "lblRemainingANMO", {15, 153}, "Антибиотики в ЛПО, табл"},
    {"edtRemainingANAO", {743, 150}, "lblRemainingANAO", {450, 153}, "Антибиотики в аптеке, табл"},
}};

QPushButton* AdminButton(QWidget* parent, const char* name, const char* caption)
{
    auto* button = MakeNamed<QPushButton>(parent, name);
    button->setText(QString::fromUtf8(caption));
    button->setFixedSize(257, 49);
    button->setVisible(false); // created hidden; nothing in the client shows them
    return button;
}

} // namespace

SettingsPage::SettingsPage(QWidget* parent) : ClientPage(QStringLiteral("tsSetting"), parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 15, 20, 15);
    layout->setSpacing(15);

    QWidget* yearGroup = WidgetStyle::MakePanel(this, QStringLiteral("gbYear"), QColor(250, 250, 250));
    yearGroup->setFixedHeight(60);
    auto* yearLayout = new QHBoxLayout(yearGroup);
    yearLayout->setContentsMargins(15, 0, 15, 0);
    auto* yearLabel = new QLabel(QStringLiteral("Отчетный период"), yearGroup);
    WidgetStyle::SetFont(yearLabel, QStringLiteral("Tahoma"), 19);
    m_year = MakeNamed<QComboBox>(yearGroup, "cbbCurrentYear");
    m_year->setEditable(false);
    m_year->setMinimumWidth(200);
    WidgetStyle::SetFont(m_year, QStringLiteral("Tahoma"), 19);
    // Item i is YearList entry i and load selects by index, so reordering YearList changes which
    // year a stored "CurrentYear" means.
    for (std::string_view year : YearList)
        m_year->addItem(QString::fromUtf8(year.data(), static_cast<int>(year.size())));
    yearLayout->addWidget(yearLabel);
    yearLayout->addWidget(m_year);
    yearLayout->addStretch(1);
    layout->addWidget(yearGroup);

    m_stocks = new FigureGroup(this, "gbRemaining", "lblRemaining",
                               QStringLiteral("Наличие противоклещевых средств"));
    for (std::size_t i = 0; i < StockEdits.size(); ++i) {
        const StockEdit& e = StockEdits[i];
        m_stockEdits[i] = m_stocks->addEdit(e.edit, e.editAt, e.label, e.labelAt,
                                            QString::fromUtf8(e.caption), StockLength, FigureKind::Whole);
    }
    layout->addWidget(m_stocks);
    layout->addStretch(1);

    auto* adminRow = new QHBoxLayout();
    m_updateRZ = AdminButton(this, "btnUpdateRZ", "Изменить место укуса");
    m_addUser = AdminButton(this, "btnAddUser", "Добавить пользователя");
    m_workMarking = AdminButton(this, "btnWorkMarking", "Обновить работы");
    adminRow->addWidget(m_updateRZ);
    adminRow->addStretch(1);
    adminRow->addWidget(m_addUser);
    adminRow->addStretch(1);
    adminRow->addWidget(m_workMarking);
    layout->addLayout(adminRow);
    // The handlers are free functions; the lambdas drop clicked's checked argument and capture
    // nothing from the page.
    connect(m_updateRZ, &QPushButton::clicked, this, [] { btnUpdateRZClick(); });
    connect(m_addUser, &QPushButton::clicked, this, [] { btnAddUserClick(); });
    connect(m_workMarking, &QPushButton::clicked, this, [] { btnWorkMarkingClick(); });
}

void SettingsPage::load()
{
    // An empty optional means the read failed.
    const std::optional<TOptionValue> year = TryGetMOOption("CurrentYear", std::int64_t{0});
    if (!year) {
        // The reason is that of the call just made, so no server call may come between the read
        // and this line.
        endLoad(QString::fromStdString(LastFailureReason()));
        return;
    }
    m_year->setCurrentIndex(OptionToInt(*year));
    endLoad({});
}
