#pragma once
// The TLS side of the libcurl transport: the options that make every exchange of an
// https server go over verified TLS, and the causes of a refused connection in the
// user's words.

#include <curl/curl.h>

#include <optional>
#include <string>
#include <string_view>

#include "server_link/http_client.h"

// Sets the easy handle up for `security`: with TLS, https only (also for any
// redirect), TLS 1.2 or later, the peer and the host name verified against the
// system's store or `caFile`, and the key pin when one is given. Without TLS,
// plain http only.
void ApplyTransportSecurity(CURL* handle, const HttpSecurity& security);

// Why an https exchange that failed with `code` could not be trusted, in Russian
// (which check failed, for `host`); nullopt when the failure is no security
// failure (a refused connection, a timeout). `detail` is libcurl's error buffer.
std::optional<std::string> UntrustedCause(CURL* handle, CURLcode code, std::string_view detail,
                                          const HttpSecurity& security, std::string_view host);

// Why a plain HTTP request was refused by a server that takes https only on that
// port (nginx's and the development server's 400 answer says so); nullopt for any
// other answer.
std::optional<std::string> HttpsOnlyCause(int status, std::string_view body);

// Why an https answer redirecting to `location` is refused; nullopt when the
// target is no plain "http:" address.
std::optional<std::string> PlainRedirectCause(std::string_view location);
