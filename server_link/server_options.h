#pragma once
// Named settings kept on the server in the table Options, and the lists of the
// values of one column.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "records/record.h"

// A fixed-point currency value with four decimals (18000 = 1.8).
struct TCurrency {
    std::int64_t value = 0;
    static TCurrency FromDouble(double v);
    double ToDouble() const { return static_cast<double>(value) / 10000.0; }
    bool operator==(const TCurrency&) const = default;
};

// The tagged value settings pass in and out as.
using TOptionValue = std::variant<std::int64_t, TCurrency, double, bool, std::string>;

// The client's decimal separator (the user's regional one unless set).
char DecimalSeparator();
void SetDecimalSeparator(char separator);

// Variant-to-text: integers as digits, fractions with the client's separator,
// Booleans as "True"/"False", texts as they are.
std::string OptionValueToText(const TOptionValue& value);
// Text-to-Boolean: "True"/"False" (any case) or a number, zero being false;
// std::invalid_argument for other texts.
bool OptionTextToBoolean(const std::string& text);

// Stores the value: an update of the row the lookup found, else a new row. False
// when the lookup or the write failed (Client->LastFailure() says why); after a
// failed lookup nothing is written, since adding then could file the option twice.
bool SetOption(const std::string& name, const TOptionValue& value, std::int32_t mo);
// The stored value, or the default, which is then added as the option's row unless
// the lookup failed.
TOptionValue GetOption(const std::string& name, const TOptionValue& defaultValue, std::int32_t mo);
// GetOption that tells a failed lookup apart from a missing option: std::nullopt
// when the server refused the lookup or did not answer (Client->LastFailure()
// says why), and nothing is added then.
std::optional<TOptionValue> TryGetOption(const std::string& name, const TOptionValue& defaultValue,
                                         std::int32_t mo);
bool SetMOOption(const std::string& name, const TOptionValue& value);
TOptionValue GetMOOption(const std::string& name, const TOptionValue& defaultValue);
std::optional<TOptionValue> TryGetMOOption(const std::string& name, const TOptionValue& defaultValue);

// The option "version" of MO 0 in single precision (default 1.8). A stored text that
// is no number raises std::invalid_argument.
float GetServerVersion();
// SetOption("version", 1.8, 0).
void SetServerVersion();

// Fills `list` with the non-empty values of `fieldName` of the record's table
// ("distinct trim(F) as F" when distinct), in the server's order. Takes the record
// over.
void FillFieldValues(std::unique_ptr<TSQLRecord> record, std::vector<std::string>& list,
                     const std::string& fieldName, const std::string& condition, bool distinct);
