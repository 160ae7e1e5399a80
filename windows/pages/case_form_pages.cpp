/*
 * Builds the two pages of the case form and fills their value lists from the server. The patient
 * page puts its inputs in a grid beside three group boxes of result toggles. Those toggles come
 * from two parallel tables read by the same index. The place page shows or hides its address
 * inputs through BitePlaceInputsFor whenever the bite place changes. Each page's load reads its
 * lists one after another and hands endLoad either the reason of the first failed read or an empty
 * text. An event filter on the attack date copies that date into an empty visit date when the
 * focus leaves it.
 */
#include "windows/pages/case_form_pages.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>

#include "server_link/connection.h"
#include "windows/pages/case_form_rules.h"
#include "windows/pages/server_reason.h"
#include "windows/pages/value_lists.h"
#include "windows/widgets/day_edit.h"
#include "windows/widgets/enter_moves_on.h"
#include "windows/widgets/time_edit.h"
#include "windows/widgets/upper_case_edit.h"
#include "windows/widgets/upper_case_memo.h"
#include "windows/widgets/widget_style.h"

namespace {

// Typing limit of the name, place and address combos; the bite-area combo passes 0 instead, for no
// limit.
constexpr int MaxNameLength = 28;
// Pixel size of the Tahoma font on labels, combos and edits; toggles and group boxes use 17
// instead.
constexpr int FormFontPixels = 19;

// Each toggle's object name paired with the record member it stands for. The constructor picks
// entries by index group * 4 + i, so entries 0–3, 4–7 and 8–11 fall into the three groups of
// toggleGroups in that order. Reordering entries here moves the button and its field together.
const std::array<CaseToggle, 12> toggleFields{{
    {"btnLabIFAKlesh", &TSQLRecs::LabIFAKlesh},
    {"btnLabPCRKlesh", &TSQLRecs::LabPCRKlesh},
    {"btnLabIFAHuman", &TSQLRecs::LabIFAHuman},
    {"btnLabPCRHuman", &TSQLRecs::LabPCRHuman},
    {"btnZabolKVEKlesh", &TSQLRecs::ZabolKVEKlesh},
    {"btnZabolKBKlesh", &TSQLRecs::ZabolKBKlesh},
    {"btnZabolMEKlesh", &TSQLRecs::ZabolMEKlesh},
    {"btnZabolGAKlesh", &TSQLRecs::ZabolGAKlesh},
    {"btnZabolKVE", &TSQLRecs::ZabolKVE},
    {"btnZabolKB", &TSQLRecs::ZabolKB},
    {"btnZabolME", &TSQLRecs::ZabolME},
    {"btnZabolGA", &TSQLRecs::ZabolGA},
}};

// Captions and hints of the toggles, in the order above.
struct ToggleText {
    const char* caption;
    const char* hint;
};
// Read with the same index as toggleFields, so a caption placed out of step would label a
// different field's button.
const std::array<ToggleText, 12> toggleTexts{{
    {"ИФА клеща (?)", "Исслеводование клеща методом ИФА"},
    {"ПЦР клеща (?)", "Исслеводование клеща методом ПЦР"},
    {"ИФА материала человека (?)", "Исслеводование материала от человека методом ИФА"},
    {"ПЦР материала человека (?)", "Исслеводование материала от человека методом ПЦР"},
    {"КВЭ (?)", "Клещевой вирусный энцефалит"},
    {"КБ (?)", "Клещевой боррелиоз"},
    {"МЭЧ (?)", "Моноцитарноый эрлихиоз человека"},
    {"ГАЧ (?) ", "Гранулоцитарного анаплазмоза человека"},
    {"КВЭ (?)", "Клещевой вирусный энцефалит"},
    {"КБ (?)", "Клещевой боррелиоз"},
    {"МЭЧ (?)", "Моноцитарноый эрлихиоз человека"},
    {"ГАЧ (?) ", "Гранулоцитарного анаплазмоза человека"},
}};
// One group box per entry, each taking four consecutive entries of the tables above; 3 groups × 4
// covers all twelve.
const std::array<const char*, 3> toggleGroups{
    {"Лабораторное исследование", "Обнаружено заболевание у клеща", "Обнаружено заболевание у человека"}};

// A null hint leaves the label without a tooltip; caption and hint are read as UTF-8.
QLabel* makeLabel(QWidget* parent, const char* caption, const char* hint = nullptr)
{
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    WidgetStyle::SetFont(label, QStringLiteral("Tahoma"), FormFontPixels);
    if (hint != nullptr)
        label->setToolTip(QString::fromUtf8(hint));
    return label;
}

// A text combo box: editable, upper-casing what is typed, its list sorted; at most
// `maxLength` characters typed (0: no limit), a stored text shown whole.
QComboBox* makeTextCombo(QWidget* parent, const char* name, int maxLength)
{
    auto* combo = MakeNamed<QComboBox>(parent, name);
    combo->setEditable(true);
    // The upper-casing edit takes the place of the combo's own line edit, so the limit and the
    // capitals apply to what is typed.
    auto* edit = new UpperCaseEdit(combo);
    edit->setTypingLimit(maxLength);
    combo->setLineEdit(edit);
    // NoInsert keeps typed text out of the list, so the items stay the values read from the
    // server.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMaxVisibleItems(15);
    WidgetStyle::SetFont(combo, QStringLiteral("Tahoma"), FormFontPixels);
    return combo;
}

// A date or a time input in the form's font, wide enough for its text; Enter
// moves on to the next input.
template <typename Edit> Edit* makeMovingOnEdit(QWidget* parent, const char* name, int minimumWidth)
{
    auto* edit = MakeNamed<Edit>(parent, name);
    WidgetStyle::SetFont(edit, QStringLiteral("Tahoma"), FormFontPixels);
    edit->setMinimumWidth(minimumWidth);
    new EnterMovesOn(edit);
    return edit;
}

DayEdit* makeDay(QWidget* parent, const char* name) { return makeMovingOnEdit<DayEdit>(parent, name, 160); }
TimeEdit* makeTime(QWidget* parent, const char* name)
{
    return makeMovingOnEdit<TimeEdit>(parent, name, 110);
}

QToolButton* makeToggle(QWidget* parent, const char* name, const char* caption, const char* hint)
{
    auto* button = MakeNamed<QToolButton>(parent, name);
    button->setText(QString::fromUtf8(caption));
    // Checkable so the button keeps its pressed state; the sex pair is made exclusive by a
    // QButtonGroup, while the result toggles stay independent.
    button->setCheckable(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setMinimumHeight(34);
    if (hint != nullptr)
        button->setToolTip(QString::fromUtf8(hint));
    WidgetStyle::SetFont(button, QStringLiteral("Tahoma"), 17);
    // A pressed toggle stands out from the released ones.
    button->setStyleSheet(
        QStringLiteral("QToolButton { border: 1px solid rgb(160, 160, 160); background: white; }"
                       "QToolButton:checked { background: rgb(128, 255, 0); "
                       "border: 1px solid rgb(60, 150, 0); }"));
    return button;
}

// Replaces the combo's items with the field's stored values, sorted; the text
// typed into it stays. False when the read failed (the items stay as they were).
bool fillSorted(QComboBox* combo, const char* field)
{
    // Taken before the refill, which replaces the items, and put back after it, so what the user
    // typed survives a reload.
    const QString text = combo->currentText();
    if (!FillComboFromField(combo, std::make_unique<TSQLRecs>(), field, true))
        return false;
    // Sorts by column 0 of the combo's model, the item text.
    combo->model()->sort(0);
    // Index -1 leaves no item selected, then the saved text is restored even if it matches no
    // item.
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
    return true;
}

// Fills each combo from its field in turn; stops at the first read that fails
// (a server that does not answer would otherwise be waited for once per list) and
// gives its reason, or an empty text when every list was read.
QString fillAllSorted(std::initializer_list<std::pair<QComboBox*, const char*>> lists)
{
    // Example: with three lists where the second read fails, the first is refilled, the second
    // keeps its items, the third is not read, and the second's failure reason is returned.
    for (const auto& [combo, field] : lists)
        if (!fillSorted(combo, field))
            return QString::fromStdString(LastFailureReason());
    return {};
}

} // namespace

// A span over a namespace-scope array, so it stays valid for the program's lifetime.
std::span<const CaseToggle> CaseToggles() { return toggleFields; }

// Four grid columns: labels in 0, inputs in 1 and 2, and the result groups in 3, spanning every
// row.
CasePatientPage::CasePatientPage(QWidget* parent) : ClientPage(QStringLiteral("tsDataPat"), parent)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(20, 15, 20, 15);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);

    int row = 0;
    // With no second widget the field spans columns 1–2; with one (a time beside its date) the
    // date takes column 1 and the time column 2. Each call advances row, which later sizes the
    // results column.
    auto addRow = [&](QLabel* label, QWidget* field, QWidget* second = nullptr) {
        grid->addWidget(label, row, 0);
        if (second == nullptr) {
            grid->addWidget(field, row, 1, 1, 2);
        } else {
            grid->addWidget(field, row, 1);
            grid->addWidget(second, row, 2);
        }
        ++row;
    };

    m_fam = makeTextCombo(this, "cbbFam", MaxNameLength);
    m_im = makeTextCombo(this, "cbbIm", MaxNameLength);
    m_ot = makeTextCombo(this, "cbbOt", MaxNameLength);
    // Enter moves on from the three name combos; the date and time edits get the same behaviour
    // inside makeMovingOnEdit.
    for (QComboBox* combo : {m_fam, m_im, m_ot})
        new EnterMovesOn(combo);
    addRow(makeLabel(this, "Фамилия"), m_fam);
    addRow(makeLabel(this, "Имя"), m_im);
    addRow(makeLabel(this, "Отчество"), m_ot);
    m_birthDay = makeDay(this, "dedtDr");
    addRow(makeLabel(this, "Дата рождения"), m_birthDay);

    m_female = makeToggle(this, "btnSexW", "Женский", nullptr);
    m_male = makeToggle(this, "btnSexM", "Мужской", nullptr);
    // The exclusive group keeps at most one sex toggle pressed, and the female one starts checked,
    // so one of the two is set from the start.
    auto* sex = new QButtonGroup(this);
    sex->setExclusive(true);
    sex->addButton(m_female);
    sex->addButton(m_male);
    m_female->setChecked(true);
    auto* sexPair = new QWidget(this);
    auto* sexLayout = new QHBoxLayout(sexPair);
    sexLayout->setContentsMargins(0, 0, 0, 0);
    sexLayout->addWidget(m_female);
    sexLayout->addWidget(m_male);
    addRow(makeLabel(this, "Пол"), sexPair);

    m_biteDay = makeDay(this, "dedtDateNapad");
    // Watched by this page's eventFilter, which calls dedtDateNapadExit when the focus leaves for
    // another input.
    m_biteDay->installEventFilter(this);
    m_biteTime = makeTime(this, "dedtTimeNapad");
    addRow(makeLabel(this, "Дата нападения (?)", "Дата и время нападения клеща"), m_biteDay, m_biteTime);
    m_visitDay = makeDay(this, "dedtDateObr");
    addRow(makeLabel(this, "Дата обращения (?)", "Дата обращения, в случае если не совпадает с нападением"),
           m_visitDay);
    m_removalDay = makeDay(this, "dedtDateIzvl");
    m_removalTime = makeTime(this, "dedtTimeIzvl");
    addRow(makeLabel(this, "Дата удаления (?)", "Дата и время удаления клеща"), m_removalDay, m_removalTime);
    m_immunoglobulinDay = makeDay(this, "dedtDateImmunog");
    addRow(makeLabel(this, "Дата иммуноглобулинизации", "Дата введения иммуноглобулина"),
           m_immunoglobulinDay);
    m_vaccinationDay = makeDay(this, "dedtDateVakzin");
    addRow(makeLabel(this, "Дата вакцинации"), m_vaccinationDay);
    // The empty row below the inputs takes the spare height, keeping the inputs at the top.
    grid->setRowStretch(row, 1);

    // The results: three groups of four toggles, each pressed and released on its own.
    auto* results = new QVBoxLayout();
    results->setSpacing(10);
    for (std::size_t group = 0; group < toggleGroups.size(); ++group) {
        auto* box = new QGroupBox(QString::fromUtf8(toggleGroups[group]), this);
        WidgetStyle::SetFont(box, QStringLiteral("Tahoma"), 17);
        auto* boxLayout = new QGridLayout(box);
        // Two columns of two: i = 0..3 gives cells (0,0), (0,1), (1,0), (1,1); for group 2 the
        // index runs 8–11.
        for (std::size_t i = 0; i < 4; ++i) {
            const std::size_t index = group * 4 + i;
            QToolButton* button = makeToggle(box, toggleFields[index].objectName, toggleTexts[index].caption,
                                             toggleTexts[index].hint);
            boxLayout->addWidget(button, static_cast<int>(i / 2), static_cast<int>(i % 2));
            // Appended in the same index order as toggleFields, which toggle(index) relies on to
            // match a button to its field.
            m_toggles.append(button);
        }
        results->addWidget(box);
    }
    results->addStretch(1);
    // Spans row + 1 rows, covering every input row plus the stretch row.
    grid->addLayout(results, 0, 3, row + 1, 1);
    // The results column gets twice the spare width of the input column.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 2);
}

void CasePatientPage::dedtDateNapadExit()
{
    if (m_visitDay->isEmpty())
        m_visitDay->setDay(m_biteDay->day());
}

bool CasePatientPage::eventFilter(QObject* watched, QEvent* event)
{
    // Opening the calendar takes the focus too; the date is left only when the
    // focus goes to another input.
    if (watched == m_biteDay && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        dedtDateNapadExit();
    // The event is never consumed here; the base class always sees it afterwards.
    return ClientPage::eventFilter(watched, event);
}

// Three lists, read in this order, stopping at the first failure.
void CasePatientPage::load() { endLoad(fillAllSorted({{m_fam, "Fam"}, {m_im, "Im"}, {m_ot, "Ot"}})); }

// Two columns: labels in 0, inputs in 1; the comment row at the bottom takes the spare height.
CasePlacePage::CasePlacePage(QWidget* parent) : ClientPage(QStringLiteral("tsDataInfo"), parent)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(20, 15, 20, 15);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    int row = 0;
    auto addRow = [&](QLabel* label, QWidget* field) {
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    };

    m_bitePlace = MakeNamed<QComboBox>(this, "cbbMestoUkusa");
    // Not editable: a bite place can only be picked from the loaded items, whose item data hold
    // the entry IDs.
    m_bitePlace->setEditable(false);
    m_bitePlace->setMaxVisibleItems(20);
    WidgetStyle::SetFont(m_bitePlace, QStringLiteral("Tahoma"), FormFontPixels);
    addRow(makeLabel(this, "Местность где произошло нападение клеща"), m_bitePlace);
    m_placeName = makeTextCombo(this, "cbbMestoName", MaxNameLength);
    addRow(makeLabel(this, "Наименование"), m_placeName);
    m_region = makeTextCombo(this, "cbbRegion", MaxNameLength);
    addRow(makeLabel(this, "Район"), m_region);
    m_locality = makeTextCombo(this, "cbbLocality", MaxNameLength);
    addRow(makeLabel(this, "Населенный пункт"), m_locality);
    m_street = makeTextCombo(this, "cbbStreet", MaxNameLength);
    m_streetLabel = makeLabel(this, "Улица");
    // Object names go on the labels that showAddressInputsFor hides, since makeLabel sets none.
    m_streetLabel->setObjectName(QStringLiteral("lblStreet"));
    addRow(m_streetLabel, m_street);
    for (QComboBox* combo : {m_placeName, m_region, m_locality, m_street})
        new EnterMovesOn(combo);

    m_house = MakeNamed<QLineEdit>(this, "edtHouse");
    m_houseLabel = makeLabel(this, "Дом");
    m_houseLabel->setObjectName(QStringLiteral("lblHouse"));
    addRow(m_houseLabel, m_house);
    m_flat = MakeNamed<QLineEdit>(this, "edtFlat");
    m_flatLabel = makeLabel(this, "Квартира");
    m_flatLabel->setObjectName(QStringLiteral("lblFlat"));
    addRow(m_flatLabel, m_flat);
    for (QLineEdit* edit : {m_house, m_flat}) {
        WidgetStyle::SetFont(edit, QStringLiteral("Tahoma"), FormFontPixels);
        edit->setMaximumWidth(200);
    }

    // 0: the bite area has no typing limit.
    m_biteArea = makeTextCombo(this, "cbbOblUkusa", 0);
    addRow(makeLabel(this, "Область укуса, например рука"), m_biteArea);
    m_comment = MakeNamed<UpperCaseMemo>(this, "mComment");
    WidgetStyle::SetFont(m_comment, QStringLiteral("Tahoma"), FormFontPixels);
    // Top-aligned so the label stays level with the memo's first line as the memo stretches.
    grid->addWidget(makeLabel(this, "Комментарий"), row, 0, Qt::AlignTop);
    grid->addWidget(m_comment, row, 1);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);

    // Every index change, including the clear and reselect in load, updates the address inputs.
    connect(m_bitePlace, &QComboBox::currentIndexChanged, this, &CasePlacePage::cbbMestoUkusaChange);
}

void CasePlacePage::cbbMestoUkusaChange() { showAddressInputsFor(m_bitePlace->currentIndex()); }

void CasePlacePage::showAddressInputsFor(int index)
{
    // Example: index 7 shows the street and the house but hides the flat; index -1 shows all
    // three.
    const BitePlaceInputs shown = BitePlaceInputsFor(index);
    m_streetLabel->setVisible(shown.street);
    m_street->setVisible(shown.street);
    m_houseLabel->setVisible(shown.house);
    m_house->setVisible(shown.house);
    m_flatLabel->setVisible(shown.flat);
    m_flat->setVisible(shown.flat);
}

void CasePlacePage::load()
{
    // The dictionary in the server's order; entries without a name are left out,
    // so each item keeps the ID of its entry. A failed read keeps the items.
    if (!Client) {
        endLoad(QString::fromStdString(LastFailureReason()));
        return;
    }
    auto places = CreateAndFillPrepare<TSQLMestoUkusa>(*Client, "ID,Name", "");
    // A null result table marks a failed read; returning before clear() keeps the old items.
    if (places.Fill->Table() == nullptr) {
        endLoad(QString::fromStdString(LastFailureReason()));
        return;
    }
    // The ID is saved before clear() and looked up after the refill, so the selection follows its
    // entry even if the entry's position moves.
    const int selected = bitePlaceId();
    m_bitePlace->clear();
    while (places.FillOne()) {
        // A skipped entry shifts every later item up one position, which changes the index that
        // BitePlaceInputsFor receives for them.
        if (!places.Record->Name.empty())
            m_bitePlace->addItem(QString::fromStdString(places.Record->Name),
                                 static_cast<int>(places.Record->ID));
    }
    // An ID no longer in the list makes findData give -1, leaving no place selected.
    selectBitePlaceId(selected);
    // Reached only after the dictionary read succeeded; the five text lists follow and stop at the
    // first failed read.
    endLoad(fillAllSorted({{m_placeName, "MestoName"},
                           {m_region, "UkusRegion"},
                           {m_locality, "UkusLocality"},
                           {m_street, "UkusStreet"},
                           {m_biteArea, "OblUkusa"}}));
}

int CasePlacePage::bitePlaceId() const
{
    const int index = m_bitePlace->currentIndex();
    // Index -1 (no selection) gives ID 0; otherwise the item's data is its entry ID.
    return index < 0 ? 0 : m_bitePlace->itemData(index).toInt();
}

void CasePlacePage::selectBitePlaceId(int id)
{
    // A change of index emits currentIndexChanged, which updates the address inputs through
    // cbbMestoUkusaChange.
    m_bitePlace->setCurrentIndex(id == 0 ? -1 : m_bitePlace->findData(id));
}
