#include "windows/platform/single_instance.h"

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
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::tempPath();
    return folder;
}

}  // namespace

SingleInstanceLock::SingleInstanceLock(const QString& name, const QString& folder)
    : m_path((folder.isEmpty() ? runtimeFolder() : folder) + "/" + name + ".lock")
{
}

SingleInstanceLock::~SingleInstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);  // closing the descriptor releases the flock
}

bool SingleInstanceLock::tryLock()
{
    if (m_fd >= 0)
        return true;
    const QByteArray path = QFile::encodeName(m_path);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void CheckSingleInstance(const QString& name)
{
    // Kept for the whole run on purpose: the lock must outlive every window.
    static SingleInstanceLock* lock = nullptr;
    if (lock != nullptr && lock->isLocked())
        return;
    auto* candidate = new SingleInstanceLock(name);
    if (candidate->tryLock()) {
        lock = candidate;
        return;
    }
    delete candidate;
    MessageBoxes::showMessage(QStringLiteral("Внимание! Программа уже запущена."));
    ::_exit(0);  // no finalisation: the running instance owns config.xml
}
