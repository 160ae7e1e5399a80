#include "reports/queries_at_once.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include "reports/report_context.h"
#include "reports/report_queries.h"
#include "server_link/cancel_token.h"
#include "server_link/rest_client.h"
#include "server_link/server_failure.h"

namespace {

constexpr std::size_t NoQuery = static_cast<std::size_t>(-1);

// The threads that ask the queries, each on its own connection of the session,
// and what came back. The queries are handed out in their order; when one fails,
// those after it are stopped (the ones still in flight cancelled on their own
// tokens) and those before it are let finish, so the earliest failure is known.
class QueryBatch {
public:
    QueryBatch(const ReportContext& context, const std::vector<ReportQueryItem>& queries, std::size_t width)
        : m_context(context), m_queries(queries), m_stopAt(queries.size()), m_answers(queries.size()),
          m_failures(queries.size()), m_running(width, NoQuery), m_active(static_cast<int>(width))
    {
        for (std::size_t w = 0; w < width; ++w)
            m_tokens.push_back(std::make_unique<CancelToken>(context.cancel));
        for (std::size_t w = 0; w < width; ++w)
            m_threads.emplace_back([this, w] { Serve(w); });
    }

    ~QueryBatch()
    {
        {
            std::lock_guard guard(m_mutex);
            StopFromLocked(0);
        }
        for (std::thread& thread : m_threads)
            thread.join();
    }

    QueryBatch(const QueryBatch&) = delete;
    QueryBatch& operator=(const QueryBatch&) = delete;

    // The index of the next answer, in the order they come; none once every
    // thread has ended.
    std::optional<std::size_t> NextAnswer()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_arrived.empty() || m_active == 0; });
        if (m_arrived.empty())
            return std::nullopt;
        const std::size_t index = m_arrived.front();
        m_arrived.pop_front();
        return index;
    }

    // After the last answer: the answers, or the earliest failure raised.
    std::vector<std::unique_ptr<TSQLTable>> Result()
    {
        std::lock_guard guard(m_mutex);
        if (m_stopAt < m_queries.size())
            RaiseFailure(m_context, m_queries[m_stopAt].asked, m_failures[m_stopAt]);
        m_context.StopIfCancelled();
        return std::move(m_answers);
    }

private:
    void Serve(std::size_t worker)
    {
        CancelToken& token = *m_tokens[worker];
        const CancelScope scope(token);
        for (;;) {
            std::size_t index = 0;
            {
                std::lock_guard guard(m_mutex);
                if (m_next >= m_stopAt || token.Cancelled())
                    break;
                index = m_next++;
                m_running[worker] = index;
            }
            ServerFailure failure;
            std::unique_ptr<TSQLTable> answer;
            try {
                answer = m_context.client->ExecuteListAtOnce(m_queries[index].sql, failure);
            } catch (const std::exception& e) {
                answer.reset();
                failure.kind = ServerFailure::Kind::BadAnswer;
                failure.message = e.what();
            }
            {
                std::lock_guard guard(m_mutex);
                m_running[worker] = NoQuery;
                if (answer) {
                    m_answers[index] = std::move(answer);
                    m_arrived.push_back(index);
                } else if (index < m_stopAt) {
                    m_failures[index] = std::move(failure);
                    StopFromLocked(index);
                }
            }
            m_changed.notify_all();
        }
        {
            std::lock_guard guard(m_mutex);
            --m_active;
        }
        m_changed.notify_all();
    }

    // No query from `index` on is wanted any more: none is handed out, and those
    // in flight after it end at once.
    void StopFromLocked(std::size_t index)
    {
        m_stopAt = std::min(m_stopAt, index);
        for (std::size_t w = 0; w < m_running.size(); ++w)
            if (m_running[w] != NoQuery && m_running[w] > m_stopAt)
                m_tokens[w]->Cancel();
        if (index == 0)
            for (const auto& token : m_tokens)
                token->Cancel();
    }

    const ReportContext& m_context;
    const std::vector<ReportQueryItem>& m_queries;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_next = 0; // the next query to hand out
    std::size_t m_stopAt;   // the earliest failed query; the count of queries while none failed
    std::vector<std::unique_ptr<TSQLTable>> m_answers;
    std::vector<ServerFailure> m_failures;
    std::deque<std::size_t> m_arrived;                  // answers come and not yet told
    std::vector<std::size_t> m_running;                 // per thread, the query in flight (NoQuery none)
    std::vector<std::unique_ptr<CancelToken>> m_tokens; // per thread, under the work's token
    int m_active;                                       // threads still running
    std::vector<std::thread> m_threads;
};

} // namespace

std::vector<std::unique_ptr<TSQLTable>> AskAtOnce(const ReportContext& context,
                                                  const std::vector<ReportQueryItem>& queries,
                                                  const std::function<void(std::size_t, int)>& onProgress)
{
    std::vector<std::unique_ptr<TSQLTable>> answers;
    if (queries.empty())
        return answers;
    const std::size_t width = context.client
                                  ? std::min(static_cast<std::size_t>(context.client->ConcurrentReads()),
                                             queries.size())
                                  : 1;
    if (width <= 1) {
        // one by one on the client's own connection
        for (std::size_t i = 0; i < queries.size(); ++i) {
            if (onProgress)
                onProgress(i, static_cast<int>(i));
            answers.push_back(ReportQuery(context, queries[i].sql, queries[i].asked));
        }
        return answers;
    }
    if (onProgress)
        onProgress(0, 0);
    QueryBatch batch(context, queries, width);
    std::vector<bool> came(queries.size());
    std::size_t awaited = 0;
    int answered = 0;
    while (const std::optional<std::size_t> index = batch.NextAnswer()) {
        came[*index] = true;
        ++answered;
        while (awaited < came.size() && came[awaited])
            ++awaited;
        if (onProgress && awaited < came.size())
            onProgress(awaited, answered);
    }
    return batch.Result();
}
