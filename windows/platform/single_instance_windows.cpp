#include "windows/platform/single_instance.h"

#include <windows.h>

SingleInstanceLock::SingleInstanceLock(const QString& name, const QString& /*folder*/) : m_path(name) { }

SingleInstanceLock::~SingleInstanceLock()
{
    if (m_held != NotHeld)
        ::CloseHandle(reinterpret_cast<HANDLE>(m_held)); // the last handle's close drops the mutex
}

bool SingleInstanceLock::tryLock()
{
    if (m_held != NotHeld)
        return true;
    m_heldElsewhere = false;
    // Created and looked for in one step: of two clients started together, exactly
    // one creates the mutex and the other is told it exists.
    const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, reinterpret_cast<LPCWSTR>(m_path.utf16()));
    const DWORD error = ::GetLastError();
    if (mutex == nullptr) {
        // A mutex of that name that this user may not open is another session's.
        m_heldElsewhere = error == ERROR_ACCESS_DENIED;
        return false;
    }
    if (error == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        m_heldElsewhere = true;
        return false;
    }
    m_held = reinterpret_cast<std::intptr_t>(mutex);
    return true;
}
