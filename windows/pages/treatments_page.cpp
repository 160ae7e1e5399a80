/*
 * Builds the treatments page: two identical FigureGroups, acaricidal above rodent-control, with a
 * stretch below. MakeGroup creates each group's five figure edits and its own-forces yes/no pair,
 * derives every control name from the group's kind, and returns the edits that treatments.cpp
 * fills and reads.
 */
#include "windows/pages/treatments_page.h"

#include <QVBoxLayout>
#include <string>

#include "windows/pages/figure_group.h"

namespace {

// Edit lengths handed to addEdit: 10 for areas and cost, 4 for the object count.
constexpr int AmountLength = 10;
constexpr int CountLength = 4;

// One group; `kind` is "Akar" or "Dera" in the controls' names.
TreatmentEdits MakeGroup(QWidget* page, const std::string& kind, const QString& header)
{
    // Prefix, kind and field are joined: for "Akar", name("edtObrab", "Plan") gives
    // "edtObrabAkarPlan" and name("gbObrab", "") gives "gbObrabAkar".
    auto name = [&kind](const char* prefix, const char* field) {
        return QString::fromStdString(prefix + kind + field);
    };
    TreatmentEdits edits;
    edits.group = new FigureGroup(page, name("gbObrab", ""), name("lblObrab", ""), header);
    FigureGroup* g = edits.group;
    // Left edits at x 280 with labels at 15, right edits at 743 with labels at 478; rows at y 45,
    // 98 and 150, labels 3 lower.
    edits.plan = g->addEdit(name("edtObrab", "Plan"), {280, 45}, name("lblObrab", "Plan"), {15, 48},
                            QStringLiteral("План, га"), AmountLength, FigureKind::Amount);
    edits.treated = g->addEdit(name("edtObrab", "Obrab"), {280, 98}, name("lblObrab", "Obrab"), {15, 101},
                               QStringLiteral("Обработано, га"), AmountLength, FigureKind::Amount);
    edits.untreated = g->addEdit(name("edtObrab", "NeOb"), {280, 150}, name("lblObrab", "NeOb"), {15, 153},
                                 QStringLiteral("Не обработано, га"), AmountLength, FigureKind::Amount);
    edits.objects = g->addEdit(name("edtObrab", "KolOb"), {743, 45}, name("lblObrab", "KolOb"), {478, 48},
                               QStringLiteral("Кол-во объектов"), CountLength, FigureKind::Whole);
    edits.cost = g->addEdit(name("edtObrab", "Summa"), {743, 98}, name("lblObrab", "Summa"), {478, 101},
                            QStringLiteral("Сумма затрат, руб"), AmountLength, FigureKind::Amount);
    // The yes/no pair is not kept in TreatmentEdits; treatments.cpp reaches it through the group's
    // yesNoValue and setYesNoValue.
    g->addYesNo(name("gbObrab", "Kem"), {743, 150}, name("btnObrab", "KemDa"), name("btnObrab", "KemNet"),
                name("lblObrab", "Kem"), {478, 153}, QStringLiteral("Собственными силами"));
    return edits;
}

} // namespace

TreatmentsPage::TreatmentsPage(QWidget* parent) : ClientPage(QStringLiteral("tsObrab"), parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 15, 20, 15);
    layout->setSpacing(15);
    m_akar = MakeGroup(this, "Akar", QStringLiteral("Отчёт о выполнении  плана акарицидных обработок"));
    m_dera = MakeGroup(this, "Dera", QStringLiteral("Отчёт о выполнении  плана дератизационных обработок"));
    layout->addWidget(m_akar.group);
    layout->addWidget(m_dera.group);
    layout->addStretch(1);
}
