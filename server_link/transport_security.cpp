/*
 * Sets up libcurl easy handles for either verified TLS or plain http, and turns failures into
 * Russian explanations for the user. ApplyTransportSecurity runs before a transfer. UntrustedCause
 * reads the outcome of the same handle afterwards, so the OpenSSL verify result it asks for
 * belongs to that transfer. HttpsOnlyCause and PlainRedirectCause look only at a received status,
 * body or Location value.
 */
#include "server_link/transport_security.h"

#include <openssl/x509_vfy.h>

#include <fmt/format.h>

#include "records/ascii_text.h"

namespace {

// OpenSSL's words for a handshake that met something other than TLS.
bool IsPlainAnswer(std::string_view detail)
{
    // The signs are matched as case-sensitive substrings of libcurl's error buffer; any single
    // match counts as a peer that did not speak TLS.
    for (std::string_view sign : {"wrong version number", "packet length too long", "http request",
                                  "unexpected eof", "record layer failure", "SSL_ERROR_SYSCALL"})
        if (detail.find(sign) != std::string_view::npos)
            return true;
    return false;
}

// A good OpenSSL verdict on a failed verification means the chain passed and only the host-name
// check failed.
std::string CertificateCause(long verifyResult, std::string_view detail, std::string_view host)
{
    // libcurl checks the name itself, after OpenSSL found the chain good
    if (verifyResult == X509_V_OK || detail.find("host name") != std::string_view::npos)
        return fmt::format("сертификат сервера выдан не на имя «{}»", host);
    switch (verifyResult) {
    case X509_V_ERR_CERT_HAS_EXPIRED: return "срок действия сертификата сервера истёк";
    case X509_V_ERR_CERT_NOT_YET_VALID: return "срок действия сертификата сервера ещё не начался";
    // All of these mean the chain could not be traced to a trusted issuer, so the user gets one
    // message for them.
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return "сертификат сервера выдан неизвестным центром сертификации (его нет среди доверенных)";
    case X509_V_ERR_CERT_REVOKED: return "сертификат сервера отозван";
    default:
        // Codes without their own message still show OpenSSL's text for the code.
        return fmt::format("сертификат сервера не прошёл проверку ({})",
                           X509_verify_cert_error_string(verifyResult));
    }
}

} // namespace

void ApplyTransportSecurity(CURL* h, const HttpSecurity& security)
{
    if (!security.tls) {
        // It returns here, before any TLS option is touched.
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http");
        return;
    }
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    // Redirects are limited to https as well, so a redirect cannot carry the exchange off TLS.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // This is a minimum version, so later TLS versions are still negotiated.
    curl_easy_setopt(h, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    // Level 2 requires the certificate's name to match the host being contacted.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // Without a CA file, the system's store: on Windows its certificate store (curl
    // reads it into OpenSSL), elsewhere OpenSSL's own default, the store of the system.
    if (!security.caFile.empty())
        curl_easy_setopt(h, CURLOPT_CAINFO, security.caFile.c_str());
    // The native store is asked for only without a CA file; with one the options are set to 0, so
    // the native store is not added to it.
    curl_easy_setopt(h, CURLOPT_SSL_OPTIONS, security.caFile.empty() ? long{CURLSSLOPT_NATIVE_CA} : 0L);
    // An empty pin passes nullptr, which clears any pin set earlier on a reused handle.
    curl_easy_setopt(h, CURLOPT_PINNEDPUBLICKEY, security.pin.empty() ? nullptr : security.pin.c_str());
}

std::optional<std::string> UntrustedCause(CURL* h, CURLcode code, std::string_view detail,
                                          const HttpSecurity& security, std::string_view host)
{
    // Plain http exchanges give nullopt for every code.
    if (!security.tls)
        return std::nullopt;
    switch (code) {
    case CURLE_PEER_FAILED_VERIFICATION: {
        // It starts at X509_V_OK, so if the query fails the host-name explanation is chosen.
        long verifyResult = X509_V_OK;
        curl_easy_getinfo(h, CURLINFO_SSL_VERIFYRESULT, &verifyResult);
        return CertificateCause(verifyResult, detail, host);
    }
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return "открытый ключ сервера не совпадает с закреплённым в config.xml (pin)";
    case CURLE_SSL_CACERT_BADFILE:
        return fmt::format("файл доверенных сертификатов «{}» (ca_file) не удалось прочитать",
                           security.caFile);
    case CURLE_SSL_CONNECT_ERROR:
        // A connect error is split into the server answering in plain text and any other handshake
        // failure.
        if (IsPlainAnswer(detail))
            return "сервер ответил не по защищённому протоколу TLS (на этом порту, видимо, работает обычный HTTP)";
        return fmt::format("защищённое соединение не установлено ({})", detail);
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return fmt::format("защищённое соединение не установлено ({})",
                           detail.empty() ? std::string_view(curl_easy_strerror(code)) : detail);
    // Other codes, such as timeouts or refused connections, are no security failure.
    default: return std::nullopt;
    }
}

std::optional<std::string> HttpsOnlyCause(int status, std::string_view body)
{
    // Both the status 400 and the exact body phrase are required; any other 400 answer gives
    // nullopt.
    if (status != 400 || body.find("plain HTTP request was sent to HTTPS port") == std::string_view::npos)
        return std::nullopt;
    return std::string("сервер на этом порту принимает только защищённые соединения: укажите в config.xml "
                       "<protocol>https</protocol>");
}

std::optional<std::string> PlainRedirectCause(std::string_view location)
{
    if (location.size() < 5 || !SameTextAscii(location.substr(0, 5), "http:"))
        return std::nullopt;
    return fmt::format("сервер перенаправляет на незащищённый адрес «{}»; программа туда не обращается",
                       location);
}
