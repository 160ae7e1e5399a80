#pragma once
// One running client per user desktop.
//
// Windows: the named mutex of the program title (CreateMutexW), created and found
// in one call, so two clients started at the same moment can never both hold it;
// the system drops it when the holding process ends.
//
// Linux: an exclusive lock on a file named after the program title in the user's
// runtime folder, taken with open(O_CREAT) + flock(LOCK_EX | LOCK_NB) in one step.
// The kernel drops the lock when the holding process ends, however it ends, so the
// file left behind by a crashed client does not block the next start.
//
// Only a guard that another process holds means "already running": one that cannot
// be made at all (a folder that cannot be written, a mutex the system refuses)
// leaves the client without the guard.
// The platform's side is in single_instance_linux.cpp and single_instance_windows.cpp.

#include <QString>
#include <cstdint>

class SingleInstanceLock {
public:
    // Linux: `folder` empty means $XDG_RUNTIME_DIR, else the user's own runtime
    // folder that Qt makes (never a folder that other users share). Windows: the
    // mutex is named `name`; `folder` is not used.
    explicit SingleInstanceLock(const QString& name, const QString& folder = {});
    ~SingleInstanceLock(); // releases the lock when held

    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // True when this object holds the lock afterwards (also when it held it before).
    bool tryLock();
    bool isLocked() const { return m_held != NotHeld; }
    // True when the last tryLock failed because another process holds the lock.
    bool heldElsewhere() const { return m_heldElsewhere; }
    // Linux: the lock file "<folder>/<name>.lock"; Windows: the mutex name.
    QString path() const { return m_path; }

private:
    static constexpr std::intptr_t NotHeld = -1;
    QString m_path;
    std::intptr_t m_held = NotHeld; // the lock file's descriptor, or the mutex handle
    bool m_heldElsewhere = false;
};

// Returns only in the first instance, whose lock then stays held until the process
// ends. In a second instance it shows "Внимание! Программа уже запущена." in a plain
// message box and ends the process at once with exit code 0, running no
// finalisation (config.xml is not written). `folder` as for SingleInstanceLock.
void CheckSingleInstance(const QString& name, const QString& folder = {});
