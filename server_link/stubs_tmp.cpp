// Temporary bodies that fail cleanly; replaced piece by piece.
#include <stdexcept>
#include "server_link/connection.h"
#include "server_link/data_import.h"
#include "server_link/server_options.h"
#include "records/data_records.h"

// The model and the HTTP client have one owner each, while the two tables are shared pointers, so
// other holders can keep a table alive after these are reset.
std::unique_ptr<TSQLModel> Model;
std::unique_ptr<TSQLHttpClient> Client;
std::shared_ptr<TSQLTable> ListTable;
std::shared_ptr<TSQLTable> WorkTable;



void SetDefaults() { ProgramTitle = "Тримелон"; }
bool Connect(unsigned) { return false; }
void AfterConnect(unsigned) {}
// CurrentMO is set to 0 before the failure is reported, so no earlier MO stays current after a
// failed login.
bool Login(const std::string&, const std::string&) { CurrentMO = 0; return false; }
std::string GetNoServerMessage() { return "Удаленный сервер не отвечает. \n\rПроверьте поключение к интернету."; }
// The client is released before the model; both are left empty, so a second call does nothing
// more.
void FreeConnection() { Client.reset(); Model.reset(); }
void InitializeServerLink() { SetDefaults(); }
// Finalizing goes through FreeConnection, so the connection objects are released in the same order
// as on disconnect.
void FinalizeServerLink() { FreeConnection(); }

// Scales to four decimal places and rounds half away from zero: 1.23456 gives 12345.6 + 0.5,
// truncated to 12346; -1.23456 gives -12345.6 - 0.5, truncated to -12346.
TCurrency TCurrency::FromDouble(double v) { return {static_cast<std::int64_t>(v * 10000.0 + (v < 0 ? -0.5 : 0.5))}; }
char DecimalSeparator() { return '.'; }
void SetDecimalSeparator(char) {}
std::string OptionValueToText(const TOptionValue&) { return {}; }
bool OptionTextToBoolean(const std::string&) { return false; }
void SetOption(const std::string&, const TOptionValue&, std::int32_t) {}
// The caller's default comes back unchanged, whatever the name or the number.
TOptionValue GetOption(const std::string&, const TOptionValue& d, std::int32_t) { return d; }
void SetMOOption(const std::string&, const TOptionValue&) {}
TOptionValue GetMOOption(const std::string&, const TOptionValue& d) { return d; }
float GetServerVersion() { return 1.8f; }
void SetServerVersion() {}
void FillFieldValues(std::unique_ptr<TSQLRecord>, std::vector<std::string>& list, const std::string&, const std::string&, bool) { list.clear(); }

TImportResult ImportCSV(TSQLHttpClient&, const TSQLRecord&, const std::string&, const std::string&, int, bool) { throw std::runtime_error("not ready"); }
TImportResult ImportLogins(TSQLHttpClient&, const std::string&) { throw std::runtime_error("not ready"); }
std::string DecodeImportText(std::string_view b) { return std::string(b); }
std::vector<std::string> SplitImportLines(std::string_view) { return {}; }
std::string UpperCaseUtf8(std::string_view t) { return std::string(t); }

std::unique_ptr<TSQLRecs> TSQLRecs::GetCurrent(std::int32_t) { throw std::invalid_argument("not ready"); }
