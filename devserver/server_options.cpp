/*
 * Turns the command-line arguments into a ServerOptions value, and supplies the demo
 * organisations' logon names and passwords and the help text. ParseOptions walks the arguments
 * once, left to right, so a later value of an option overwrites an earlier one. Each option that
 * takes a value pulls the next argument through a small lambda that advances the shared loop
 * index. Numbers go through ToInteger or strtod with a range check, and any bad argument ends the
 * parse with std::invalid_argument naming the option and the rejected text. One rule that spans
 * two options is checked only after the loop.
 */
#include "devserver/server_options.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace devserver {
namespace {

// Accepts the text only when from_chars consumes every character and the value lies within [low,
// high]. An empty text, "12x", "+5" and " 5" all fail, because from_chars either stops early or
// refuses a leading sign or blank. "70000" given for the port fails on the upper bound.
long long ToInteger(const std::string& option, const std::string& text, long long low, long long high)
{
    long long v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // An overflow of long long sets ec to result_out_of_range, so it gets the same message as a
    // value outside the bounds.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || v < low || v > high)
        throw std::invalid_argument(option + " needs a whole number from " + std::to_string(low) + " to " +
                                    std::to_string(high) + ", not \"" + text + "\"");
    return v;
}

} // namespace

ServerOptions ParseOptions(const std::vector<std::string>& args)
{
    ServerOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Advances the loop index past the value, so the outer ++i then steps over it. A
        // value-taking option given as the last argument throws instead of reading past the end.
        // The returned reference points into args, which outlives the whole parse.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw std::invalid_argument(a + " needs a value");
            return args[++i];
        };
        // Only sets a flag and parsing goes on, so an unknown option after --help still throws.
        if (a == "--help" || a == "-h") {
            o.showHelp = true;
        } else if (a == "--port") {
            // 0 passes the range check; the help text says it asks for a free port.
            o.port = static_cast<int>(ToInteger(a, value(), 0, 65535));
        } else if (a == "--db") {
            o.db = value();
        } else if (a == "--seed") {
            // Only the two words demo and none are accepted, and they only toggle the demo flag.
            const std::string& v = value();
            if (v == "demo")
                o.demo = true;
            else if (v == "none")
                o.demo = false;
            else
                throw std::invalid_argument("--seed takes demo or none, not \"" + v + "\"");
        } else if (a == "--orgs") {
            // The lower bound requires at least two demo organisations.
            o.orgs = static_cast<int>(ToInteger(a, value(), 2, 1000));
        } else if (a == "--cases") {
            o.cases = static_cast<int>(ToInteger(a, value(), 0, 10000000));
        } else if (a == "--random-seed") {
            // The bound is INT64_MAX because ToInteger works in long long, so seeds in the upper
            // half of the uint64 range cannot be given.
            o.randomSeed = static_cast<std::uint64_t>(ToInteger(a, value(), 0, INT64_MAX));
        } else if (a == "--timeout-minutes") {
            const std::string& v = value();
            char* end = nullptr;
            // strtod accepts forms that from_chars would refuse, such as "0.05", "1e1" or leading
            // blanks. end must reach the terminator, so trailing text fails. !(m > 0) also rejects
            // NaN, since every comparison with NaN is false, and the upper bound rejects infinity.
            // Example: "0.05" gives 3 seconds of session timeout.
            const double m = std::strtod(v.c_str(), &end);
            if (v.empty() || *end != '\0' || !(m > 0) || m > 100000)
                throw std::invalid_argument("--timeout-minutes needs a positive number, not \"" + v + "\"");
            o.supervisorTimeoutMinutes = m;
        } else if (a == "--seed-sql") {
            // Repeated --seed-sql and --fail-sql accumulate in their lists instead of overwriting,
            // unlike the single-value options.
            o.seedSqlFiles.push_back(value());
        } else if (a == "--fail-sql") {
            o.failSql.push_back(value());
        } else if (a == "--fail-auth") {
            o.failAuth = static_cast<int>(ToInteger(a, value(), 400, 599));
        } else if (a == "--not-expanded") {
            // This option only switches the flag off; no option sets it back to true.
            o.expanded = false;
        } else if (a == "--version-option") {
            o.versionOption = value();
        } else if (a == "--no-version-option") {
            // Clears the optional so that no version option is written; a later --version-option
            // fills it again, since the last one wins.
            o.versionOption.reset();
        } else if (a == "--query-seconds") {
            const std::string& v = value();
            char* end = nullptr;
            const double s = std::strtod(v.c_str(), &end);
            // The same checks as for --timeout-minutes, with the cap at 86400 seconds.
            if (v.empty() || *end != '\0' || !(s > 0) || s > 86400)
                throw std::invalid_argument("--query-seconds needs a positive number, not \"" + v + "\"");
            o.querySeconds = s;
        } else if (a == "--max-body") {
            // 1LL << 40 is 1099511627776 bytes, the largest body limit accepted; 0 is refused.
            o.maxBody = static_cast<std::size_t>(ToInteger(a, value(), 1, 1LL << 40));
        } else if (a == "--tls-cert") {
            o.tlsCert = value();
        } else if (a == "--tls-key") {
            o.tlsKey = value();
        } else if (a == "--no-gzip") {
            // --no-gzip and --gzip write the same flag, so whichever comes last decides.
            o.gzip = false;
        } else if (a == "--gzip") {
            o.gzip = true;
        } else if (a == "--redirect-to") {
            o.redirectTo = value();
        } else if (a == "--serial-sessions") {
            // 0 is accepted and still fills the optional, which is not the same as leaving the
            // option out.
            o.serialSessionsMs = static_cast<int>(ToInteger(a, value(), 0, 60000));
        } else {
            // Anything not matched above, including a stray value that no option consumed, throws.
            throw std::invalid_argument("unknown option \"" + a + "\" (see --help)");
        }
    }
    // Certificate and key must be given both or neither. The check runs after the loop, so the
    // order of the two options does not matter.
    if (o.tlsCert.empty() != o.tlsKey.empty())
        throw std::invalid_argument("--tls-cert and --tls-key go together");
    return o;
}

// Pads the number to at least two digits: 7 gives "MO07" and 123 gives "MO123". The 32-byte buffer
// holds the text of any int.
std::string OrganisationLogin(int organisationId)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "MO%02d", organisationId);
    return buf;
}

// Uses the same two-digit padding as OrganisationLogin, with a different prefix.
std::string OrganisationPassword(int organisationId)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "PW%02d", organisationId);
    return buf;
}

// The raw string literal is printed exactly as laid out. Its option list and defaults repeat those
// of ParseOptions and ServerOptions, so they must be changed together.
std::string HelpText()
{
    return R"(trimelon-devserver: the register's development server (REST protocol of the
framework over SQLite), listening on 127.0.0.1 only, under the root "root".

Options (the last value of an option wins):
  --port N               port to listen on (default 8078); 0 picks a free port.
                         The first line of standard output is always "port=N".
  --db FILE              SQLite database file (default: trimelon-devserver.db in
                         the temporary folder); ":memory:" keeps nothing.
  --seed demo|none       demo: fill an empty database with demo data (default);
                         none: only users, groups and the option "version".
  --orgs N               demo organisations (default 40)
  --cases N              demo cases (default 20000)
  --random-seed S        seed of the demo data (default 2015); the same seed
                         gives the same data
  --timeout-minutes M    session timeout of the supervisors' group (default 10;
                         fractions allowed, e.g. 0.05 for 3 seconds)
  --seed-sql FILE        after the schema, users and groups, run the SQL
                         statements of FILE (may be given several times)
  --fail-sql TEXT        any SQL query whose text contains TEXT gets the error
                         answer 400 (may be given several times)
  --fail-auth STATUS     every login request (both steps; not the logout) gets
                         the error answer STATUS (400 to 599)
  --not-expanded         answer queries in the non-expanded JSON layout
                         (default: expanded; an empty result is always
                         non-expanded)
  --version-option TEXT  value of the option "version" (default 1.8)
  --no-version-option    leave the option "version" out
  --max-body BYTES       largest request body accepted (default 16 MiB)
  --query-seconds S      longest run of one SQL query before it fails with 400
                         (default 30)
  --tls-cert FILE        serve https: the server's certificate (PEM, chain
                         allowed); needs --tls-key. TLS 1.2 and 1.3; a plain
                         HTTP request on that port gets a 400 answer in clear
  --tls-key FILE         the certificate's private key (PEM)
  --no-gzip              never compress answers (default: answers of more
                         than 1 KB are sent gzipped to clients that accept it)
  --gzip                 compress them (the default; undoes an earlier --no-gzip)
  --redirect-to URL      answer every request with 301 to URL followed by the
                         request's target (tests of clients that must refuse it)
  --serial-sessions MS   serve the signed requests of a session one at a time,
                         each taking at least MS ms: one that comes while
                         another of its session is served gets 403 "Invalid
                         signature", as from a server that refuses requests of
                         one session at once. By default, as the framework's
                         server, requests of a session are served at once, and
                         a time tick up to 20 (5 s) below the highest seen for
                         the session passes, so requests may overtake each other
  --help                 this text

Users made at every start (password hash: SHA-256 hex of "vexo" + password):
  Admin   / kvartel   administrators (SQL rights, session timeout 10 minutes)
  ДЗО     / DZO1      supervisors (SQL rights, timeout --timeout-minutes)
  РПН     / RPN1      supervisors (SQL rights, timeout --timeout-minutes)
  MO01 .. MOnn / PW01 .. PWnn
                      one user per demo organisation (organisation N: logon
                      MO<N, two digits>, password PW<N, two digits>; no SQL
                      rights, timeout 60 minutes)
The supervisors' and organisations' passwords are in capitals because the login
window types capitals. The client program logs in only as a supervisor; the
administrator's password is given by whoever runs an administrative task.

Stops cleanly on SIGTERM and SIGINT.
)";
}

} // namespace devserver
