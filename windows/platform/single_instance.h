#pragma once
// One running client per user: an exclusive lock on a file named after the
// program title in the user's runtime folder.
//
// The lock is taken with open(O_CREAT) + flock(LOCK_EX | LOCK_NB) in one step, so
// two clients started at the same moment can never both hold it. The kernel drops
// the lock when the holding process ends, however it ends, so the file left behind
// by a crashed client does not block the next start. Only a lock that another
// process holds means "already running": a lock file that cannot be opened at all
// (a folder that cannot be written) leaves the client without the guard.

#include <QString>

class SingleInstanceLock {
public:
    // `folder` empty: $XDG_RUNTIME_DIR, else the user's own runtime folder that Qt
    // makes (never a folder that other users share).
    explicit SingleInstanceLock(const QString& name, const QString& folder = {});
    ~SingleInstanceLock(); // releases the lock when held

    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // True when this object holds the lock afterwards (also when it held it before).
    bool tryLock();
    bool isLocked() const { return m_fd >= 0; }
    // True when the last tryLock failed because another process holds the lock.
    bool heldElsewhere() const { return m_heldElsewhere; }
    // The lock file: "<folder>/<name>.lock".
    QString path() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
    bool m_heldElsewhere = false;
};

// Returns only in the first instance, whose lock then stays held until the process
// ends. In a second instance it shows "Внимание! Программа уже запущена." in a plain
// message box and ends the process at once with exit code 0, running no
// finalisation (config.xml is not written). `folder` as for SingleInstanceLock.
void CheckSingleInstance(const QString& name, const QString& folder = {});
