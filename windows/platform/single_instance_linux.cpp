#include "windows/platform/single_instance.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QStandardPaths>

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
    if (m_held != NotHeld)
        ::close(static_cast<int>(m_held)); // closing the descriptor releases the flock
}

bool SingleInstanceLock::tryLock()
{
    if (m_held != NotHeld)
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
    m_held = fd;
    return true;
}
