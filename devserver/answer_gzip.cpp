/*
 * Negotiates and applies gzip compression for development-server answers. AcceptsGzip reads the
 * request's Accept-Encoding list, and GzipAnswer then deflates a large enough body in one zlib
 * call with the gzip wrapper, adding the headers that describe it.
 */
#include "devserver/answer_gzip.h"

#include <zlib.h>

#include <stdexcept>

#include "records/ascii_text.h"

namespace devserver {

// Items are split on commas and trimmed; "gzip" in any letter case or "*" counts unless its
// q-value consists only of zeros and dots, e.g. "gzip;q=0.000" is refused while "gzip;q=0.5" is
// accepted.
bool AcceptsGzip(const HttpRequest& request)
{
    const std::string header = request.Header("Accept-Encoding");
    std::string_view list = header;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        while (!item.empty() && item.front() == ' ')
            item.remove_prefix(1);
        const std::size_t semicolon = item.find(';');
        std::string_view name = item.substr(0, semicolon);
        while (!name.empty() && name.back() == ' ')
            name.remove_suffix(1);
        if (!SameTextAscii(name, "gzip") && name != "*")
            continue;
        const std::string_view params = semicolon == std::string_view::npos ? "" : item.substr(semicolon);
        const std::size_t q = params.find("q=");
        if (q != std::string_view::npos &&
            params.substr(q + 2).find_first_not_of("0.") == std::string_view::npos)
            continue; // q=0: refused
        return true;
    }
    return false;
}

void GzipAnswer(HttpResponse& answer)
{
    const std::string_view body = answer.Body();
    // 204 and 304 answers carry no body, so they are never compressed.
    if (body.size() <= GzipThreshold || answer.status == 204 || answer.status == 304)
        return;
    // An answer already encoded by its handler is not encoded a second time.
    for (const auto& [name, value] : answer.headers)
        if (SameTextAscii(name, "Content-Encoding"))
            return;
    z_stream z{};
    // 15 window bits, +16: the gzip wrapper
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // deflateBound gives the largest possible output for this input, so a single deflate call with
    // Z_FINISH always has room to finish.
    std::string packed(deflateBound(&z, body.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    z.avail_in = static_cast<uInt>(body.size());
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = static_cast<uInt>(packed.size());
    const int result = deflate(&z, Z_FINISH);
    // The buffer was sized for the worst case; it is cut back to the bytes actually written.
    packed.resize(z.total_out);
    deflateEnd(&z);
    if (result != Z_STREAM_END)
        throw std::runtime_error("deflate failed");
    answer.body = std::move(packed);
    // sharedBody is cleared at the same time body is replaced, so the two cannot both hold a body.
    answer.sharedBody.reset();
    answer.headers.emplace_back("Content-Encoding", "gzip");
    // Caches must keep gzip and plain answers apart by the request's Accept-Encoding.
    answer.headers.emplace_back("Vary", "Accept-Encoding");
}

} // namespace devserver
