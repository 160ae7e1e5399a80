#include "windows/pages/case_form_pages.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "records/data_records.h"
#include "windows/pages/value_lists.h"
#include "windows/widgets/day_edit.h"

namespace {

QComboBox* addCombo(QFormLayout* form, const char* name, const char* caption)
{
    auto* combo = MakeNamed<QComboBox>(form->parentWidget(), name);
    combo->setEditable(true);
    form->addRow(QString::fromUtf8(caption), combo);
    return combo;
}

DayEdit* addDay(QFormLayout* form, const char* name, const char* caption)
{
    auto* edit = MakeNamed<DayEdit>(form->parentWidget(), name);
    form->addRow(QString::fromUtf8(caption), edit);
    return edit;
}

}  // namespace

CasePatientPage::CasePatientPage(QWidget* parent) : ClientPage(QStringLiteral("tsDataPat"), parent)
{
    auto* form = new QFormLayout(this);
    m_fam = addCombo(form, "cbbFam", "Фамилия");
    m_im = addCombo(form, "cbbIm", "Имя");
    m_ot = addCombo(form, "cbbOt", "Отчество");
    m_birthDay = addDay(form, "dedtDr", "Дата рождения");
    m_biteDay = addDay(form, "dedtDateNapad", "Дата нападения");
    m_visitDay = addDay(form, "dedtDateObr", "Дата обращения");
    m_removalDay = addDay(form, "dedtDateIzvl", "Дата извлечения");
    m_removalTime = MakeNamed<QDateTimeEdit>(this, "dedtTimeIzvl");
    m_removalTime->setDisplayFormat(QStringLiteral("hh:mm"));
    form->addRow(QStringLiteral("Время извлечения"), m_removalTime);
    m_immunoglobulinDay = addDay(form, "dedtDateImmunog", "Дата иммуноглобулинизации");
    m_vaccinationDay = addDay(form, "dedtDateVakzin", "Дата вакцинации");
}

void CasePatientPage::load()
{
    FillComboFromField(m_fam, std::make_unique<TSQLRecs>(), "Fam", true);
    FillComboFromField(m_im, std::make_unique<TSQLRecs>(), "Im", true);
    FillComboFromField(m_ot, std::make_unique<TSQLRecs>(), "Ot", true);
}

CasePlacePage::CasePlacePage(QWidget* parent) : ClientPage(QStringLiteral("tsDataInfo"), parent)
{
    auto* form = new QFormLayout(this);
    m_bitePlace = addCombo(form, "cbbMestoUkusa", "Место укуса");
    m_placeName = addCombo(form, "cbbMestoName", "Название места");
    m_region = addCombo(form, "cbbRegion", "Район");
    m_locality = addCombo(form, "cbbLocality", "Населённый пункт");
    m_street = addCombo(form, "cbbStreet", "Улица");
    m_house = MakeNamed<QLineEdit>(this, "edtHouse");
    form->addRow(QStringLiteral("Дом"), m_house);
    m_flat = MakeNamed<QLineEdit>(this, "edtFlat");
    form->addRow(QStringLiteral("Квартира"), m_flat);
    m_biteArea = addCombo(form, "cbbOblUkusa", "Область укуса");
    m_comment = MakeNamed<QPlainTextEdit>(this, "mComment");
    form->addRow(QStringLiteral("Комментарий"), m_comment);
}

void CasePlacePage::load()
{
    FillComboFromField(m_bitePlace, std::make_unique<TSQLMestoUkusa>(), "Name", false);
    FillComboFromField(m_placeName, std::make_unique<TSQLRecs>(), "MestoName", true);
    FillComboFromField(m_region, std::make_unique<TSQLRecs>(), "UkusRegion", true);
    FillComboFromField(m_locality, std::make_unique<TSQLRecs>(), "UkusLocality", true);
    FillComboFromField(m_street, std::make_unique<TSQLRecs>(), "UkusStreet", true);
    FillComboFromField(m_biteArea, std::make_unique<TSQLRecs>(), "OblUkusa", true);
}
