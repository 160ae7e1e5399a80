// Temporary bodies that fail cleanly; replaced piece by piece.
#include <stdexcept>
#include "server_link/connection.h"
#include "server_link/data_import.h"
#include "server_link/server_options.h"
#include "records/data_records.h"

std::unique_ptr<TSQLModel> Model;
std::unique_ptr<TSQLHttpClient> Client;
std::shared_ptr<TSQLTable> ListTable;
std::shared_ptr<TSQLTable> WorkTable;


TSQLHttpClient::TSQLHttpClient(const std::string& host, const std::string& port, TSQLModel& model, HttpTimeouts t)
    : m_model(model), m_transport(std::make_unique<CurlTransport>(host, port, t)),
      m_clock(std::make_shared<SystemClock>()), m_scheduler(std::make_unique<ThreadScheduler>()) {}
TSQLHttpClient::TSQLHttpClient(std::unique_ptr<HttpTransport> transport, TSQLModel& model,
                               std::shared_ptr<Clock> clock, std::unique_ptr<Scheduler> scheduler)
    : m_model(model), m_transport(std::move(transport)), m_clock(std::move(clock)), m_scheduler(std::move(scheduler)) {}
TSQLHttpClient::~TSQLHttpClient() = default;
bool TSQLHttpClient::ServerTimestampSynchronize() { return false; }
TTimeLog TSQLHttpClient::ServerTimestamp() { return 0; }
bool TSQLHttpClient::SetUser(const std::string&, const std::string&) { return false; }
void TSQLHttpClient::SessionClose() {}
bool TSQLHttpClient::HasSession() const { return false; }
std::uint32_t TSQLHttpClient::SessionID() const { return 0; }
std::string TSQLHttpClient::SessionUser() const { return {}; }
int TSQLHttpClient::SessionTimeoutMinutes() const { return 60; }
std::unique_ptr<TSQLTable> TSQLHttpClient::ExecuteList(const std::string&) { return nullptr; }
bool TSQLHttpClient::Execute(const std::string&) { return false; }
bool TSQLHttpClient::Retrieve(std::int64_t, TSQLRecord& r) { r.Clear(); return false; }
bool TSQLHttpClient::Retrieve(const std::string&, TSQLRecord& r) { r.Clear(); return false; }
bool TSQLHttpClient::Retrieve(std::string_view, std::initializer_list<SqlParam>, TSQLRecord& r) { r.Clear(); return false; }
std::int64_t TSQLHttpClient::Add(TSQLRecord&, bool) { return 0; }
bool TSQLHttpClient::Update(TSQLRecord&, const FieldMask*) { return false; }
bool TSQLHttpClient::Delete(std::string_view, std::int64_t) { return false; }
int TSQLHttpClient::CallBack(std::string_view, std::string_view, std::int64_t, std::string_view, std::string*, std::string_view) { return 0; }
bool TSQLHttpClient::BatchSend(const TSQLRestBatch&, std::vector<std::int64_t>*) { return false; }
void TSQLHttpClient::KeepAlive() {}
int TSQLHttpClient::LastErrorCode() const { return 0; }
std::string TSQLHttpClient::LastErrorMessage() const { return {}; }

TSQLRestBatch::TSQLRestBatch(std::string_view table, int n) : m_table(table), m_autoTransactionRows(n) {}
int TSQLRestBatch::Add(TSQLHttpClient&, TSQLRecord&, bool) { return m_count++; }
int TSQLRestBatch::Update(TSQLHttpClient&, TSQLRecord&) { return m_count++; }
std::string TSQLRestBatch::Body() const { return {}; }

TSQLRecordFill::TSQLRecordFill(TSQLRecord& record, const TSQLTable* table) : m_record(record), m_table(table) {}
TSQLRecordFill::TSQLRecordFill(TSQLRecord& record, std::unique_ptr<TSQLTable> table) : m_record(record), m_owned(std::move(table)), m_table(m_owned.get()) {}
bool TSQLRecordFill::FillOne() { return false; }
std::string SelectSql(const TSQLRecord&, std::string_view, std::string_view) { return {}; }

void SetDefaults() { ProgramTitle = "Тримелон"; }
bool Connect(unsigned) { return false; }
void AfterConnect(unsigned) {}
bool Login(const std::string&, const std::string&) { CurrentMO = 0; return false; }
std::string GetNoServerMessage() { return "Удаленный сервер не отвечает. \n\rПроверьте поключение к интернету."; }
void FreeConnection() { Client.reset(); Model.reset(); }
void InitializeServerLink() { SetDefaults(); }
void FinalizeServerLink() { FreeConnection(); }

TCurrency TCurrency::FromDouble(double v) { return {static_cast<std::int64_t>(v * 10000.0 + (v < 0 ? -0.5 : 0.5))}; }
char DecimalSeparator() { return '.'; }
void SetDecimalSeparator(char) {}
std::string OptionValueToText(const TOptionValue&) { return {}; }
bool OptionTextToBoolean(const std::string&) { return false; }
void SetOption(const std::string&, const TOptionValue&, std::int32_t) {}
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
