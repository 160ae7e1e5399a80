#pragma once
// Compressed answers of the development server: gzip for clients that ask for it.

#include "devserver/http_server.h"

namespace devserver {

// Answers smaller than this go as they are.
inline constexpr std::size_t GzipThreshold = 1024;

// True when the request's Accept-Encoding names gzip (without "q=0").
bool AcceptsGzip(const HttpRequest& request);

// Replaces the body of an answer with more than GzipThreshold bytes by its gzip
// stream and adds "Content-Encoding: gzip"; leaves other answers, and answers that
// carry a Content-Encoding already, as they are.
void GzipAnswer(HttpResponse& answer);

} // namespace devserver
