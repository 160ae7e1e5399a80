#include "windows/platform/single_instance.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QStandardPaths>

#include "windows/platform/message_boxes.h"

namespace {

QString runtimeFolder()
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir(folder).exists()) {
        // Qt's fallback is a folder of this user's own (/tmp/runtime-<user>); a
        // lock file straight in /tmp would belong to whoever started first and
        // shut every other user out.
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (folder.isEmpty())
            folder = QDir::tempPath();
    }
    return folder;
}

} // namespace

SingleInstanceLock::SingleInstanceLock(const QString& name, const QString& folder)
    : m_path((folder.isEmpty() ? runtimeFolder() : folder) + "/" + name + ".lock")
{
}

SingleInstanceLock::~SingleInstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing the descriptor releases the flock
}

bool SingleInstanceLock::tryLock()
{
    if (m_fd >= 0)
        return true;
    m_heldElsewhere = false;
    const QByteArray path = QFile::encodeName(m_path);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        m_heldElsewhere = errno == EWOULDBLOCK;
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void CheckSingleInstance(const QString& name, const QString& folder)
{
    // Kept for the whole run on purpose: the lock must outlive every window.
    static SingleInstanceLock* lock = nullptr;
    if (lock != nullptr && lock->isLocked())
        return;
    auto* candidate = new SingleInstanceLock(name, folder);
    if (candidate->tryLock()) {
        lock = candidate;
        return;
    }
    const bool running = candidate->heldElsewhere();
    delete candidate;
    if (!running)
        return; // no lock file to be had: run unguarded rather than refuse to start
    MessageBoxes::showMessage(QStringLiteral("Внимание! Программа уже запущена."));
    ::_exit(0); // no finalisation: the running instance owns config.xml
}
