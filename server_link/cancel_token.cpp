/*
 * Keeps a thread-local chain of scopes: each CancelScope saves the outer token and restores it
 * when destroyed.
 */
#include "server_link/cancel_token.h"

namespace {

thread_local const CancelToken* current = nullptr;

} // namespace

CancelScope::CancelScope(const CancelToken& token) : m_outer(current) { current = &token; }

CancelScope::~CancelScope() { current = m_outer; }

const CancelToken* CurrentCancelToken() { return current; }
