#pragma once
// The queries of a report that walk organisations (or regions) one query each,
// asked at once: up to TSQLHttpClient::ConcurrentReads() of them in flight on
// connections of the one session, so that forty organisations behind a slow
// link wait for a few round trips instead of forty. The answers are handed
// back in the order of the queries, so a report writes its rows exactly as it
// would have after asking one by one.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct ReportContext;
class TSQLTable;

struct ReportQueryItem {
    std::string sql;
    std::string asked; // names it in a failure (see ReportQuery)
};

// The answers to `queries`, one per query in their order. `onProgress(awaited,
// answered)` is called on the calling thread before the first answer and after
// each answer but the last, in the order they come: `answered` answers came so
// far, and `awaited` is the earliest query in their order still without one
// (asked one by one, it is the next to be asked). It may throw (EReportCancelled
// from a step), which abandons the rest.
//
// Failures are raised as ReportQuery raises them (reports/report_queries.h):
// the earliest query in their order that fails is the one told, as if they had
// been asked one by one; the queries after it are no longer sent, those in
// flight are abandoned, and every answer is dropped. A cancelled context ends
// every exchange in flight at once and raises EReportCancelled. Nothing keeps
// running after the call returns or throws.
std::vector<std::unique_ptr<TSQLTable>>
AskAtOnce(const ReportContext& context, const std::vector<ReportQueryItem>& queries,
          const std::function<void(std::size_t awaited, int answered)>& onProgress = {});
