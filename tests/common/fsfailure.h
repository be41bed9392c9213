#pragma once

// Real file-system failures for tests, also when the tests run as root, for
// whom permission bits alone stop nothing.

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

/**
 * While alive, the process acts as the unprivileged user "nobody" for file
 * access when it runs as root (the effective uid is switched back on
 * destruction); for other users it changes nothing, since their own
 * permissions already apply. ok() is false when the switch failed.
 */
class AsUnprivileged
{
public:
    AsUnprivileged()
    {
        if (::geteuid() == 0) {
            m_switched = ::seteuid(65534) == 0;
            m_ok = m_switched;
        }
    }
    ~AsUnprivileged()
    {
        if (m_switched)
            (void)::seteuid(0);
    }
    AsUnprivileged(const AsUnprivileged &) = delete;
    AsUnprivileged &operator=(const AsUnprivileged &) = delete;

    bool ok() const { return m_ok; }

private:
    bool m_switched = false;
    bool m_ok = true;
};

/**
 * While alive, no file of the process can grow beyond the given size: a write
 * past it fails as on a full disk (EFBIG; the signal is ignored). Applies to
 * root as well.
 */
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        m_ok = ::getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        if (m_ok) {
            rlimit lim = m_old;
            lim.rlim_cur = bytes;
            m_ok = ::setrlimit(RLIMIT_FSIZE, &lim) == 0;
        }
    }
    ~FileSizeLimit()
    {
        if (m_ok)
            ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool ok() const { return m_ok; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = SIG_DFL;
    bool m_ok = false;
};
#endif
