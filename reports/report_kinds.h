#pragma once
// What a report button asks for. The values are the codes the report builders
// take (MakeStatReport's kind, ExportRecsList's mode, the basis of both).

// The statistics page's reports.
enum class StatReportKind : int {
    OperativeInfo = 1,     // appendix 1
    BitePlaces = 2,        // appendix 2
    LabDiagnostics = 3,    // appendix 3
    Stocks = 4,            // appendix 4
    Treatments = 5,        // acaricide and deratization treatments
    InstitutionsWork = 10, // the medical institutions' work
    RegionalHygiene = 12,  // the regional hygiene centre's report
};

// The export page's case lists.
enum class ExportKind : int {
    CaseList = 1,
    NotLabConfirmed = 2,
    CheckedCaseList = 3,
};

// Which date of a case places it in a period.
enum class DateBasis : int {
    EntryDate = 0,
    BiteDate = 1,
    VisitDate = 2,
};

constexpr int ToCode(StatReportKind kind) { return static_cast<int>(kind); }
constexpr int ToCode(ExportKind kind) { return static_cast<int>(kind); }
constexpr int ToCode(DateBasis basis) { return static_cast<int>(basis); }
