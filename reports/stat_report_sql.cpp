// The base SELECT of every statistics report kind; the frame appends the
// conditions.

#include <string>

#include "reports/stat_report_state.h"
#include "sql/conditions.h"

// Every kind names its main table r, and kinds 2 to 5 join MO on r.MO so that each row carries its
// organisation's Name as MOName.
std::string StatReportBaseSql(int kind)
{
    // The age is built from the columns Dr and DateNapad; kinds 1 and 2 count a case under
    // Children when this age is below 18.
    const std::string age = GetAgeExpression("Dr", "DateNapad");
    switch (kind) {
    case 1:
        // Kind 1 turns each case into 0/1 flags: a date present in DateImmunog or DateVakzin gives
        // 1, and a "Д" in either the IFA or the PCR column gives 1 for the tick or the human test.
        return "select ZabolKVE, ZabolKB, ZabolME, ZabolGA, (CASE WHEN " + age +
               " < 18 THEN 1 ELSE 0 END)  as Children, "
               "(CASE WHEN Date(DateImmunog) is Null THEN 0 ELSE 1 END) as Immunog, "
               "(CASE WHEN Date(DateVakzin) is Null THEN 0 ELSE 1 END) as Vakzin, "
               "(CASE WHEN LabIFAKlesh = \"Д\" or LabPCRKlesh = \"Д\" THEN 1 ELSE 0 END) as LabKlesh, "
               "(CASE WHEN LabIFAHuman = \"Д\" or LabPCRHuman = \"Д\" THEN 1 ELSE 0 END) as LabHuman "
               "from Recs r ";
    case 2:
        return "select Name AS MOName, MestoUkusa, (CASE WHEN " + age +
               " < 18 THEN 1 ELSE 0 END) as Children "
               "from Recs r "
               "inner join MO on r.MO = MO.ID ";
    case 3:
        return "select Name AS MOName, LabIFAKlesh, LabPCRKlesh, LabIFAHuman, LabPCRHuman, "
               "ZabolKVEKlesh, ZabolKBKlesh, ZabolMEKlesh, ZabolGAKlesh, ZabolKVE, ZabolKB, "
               "ZabolME, ZabolGA from Recs r inner join MO on r.MO = MO.ID ";
    case 4:
        return "select mo.Name AS MOName, IGMO, IGAO, YOMO, YOAO, ANMO, ANAO from Remaining r "
               "inner join MO on r.MO = mo.ID ";
    case 5:
        return "select mo.Name AS MOName, ObrabAkarPlan, ObrabAkarObrab, ObrabAkarNeOb, "
               "ObrabAkarKolOb, ObrabAkarSumma, ObrabAkarKem, ObrabDeraPlan, ObrabDeraObrab, "
               "ObrabDeraNeOb, ObrabDeraKolOb, ObrabDeraSumma, ObrabDeraKem from Obrab r "
               "inner join MO on r.MO = mo.ID ";
    // The region report gets only the distinct UkusRegion values of the period, with no
    // organisation in the query.
    case 12: return "select DISTINCT UkusRegion from Recs r ";
    // Any other kind, 10 included, gets the empty text.
    default: return {};
    }
}
