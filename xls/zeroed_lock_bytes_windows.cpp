/*
 * Provides an in-memory ILockBytes for COM structured storage, backed by a std::string the caller
 * owns. Reads stop at the string's end. Writes and SetSize grow the string with zero bytes, so
 * parts of a sector the storage never writes stay zero. The object counts its references and
 * deletes itself when the count reaches zero. Byte-range locking is refused and Flush does
 * nothing.
 */
#include "xls/zeroed_lock_bytes_windows.h"

#include <algorithm>
#include <cstring>

namespace xls {
namespace {

class ZeroedLockBytes final : public ILockBytes {
public:
    explicit ZeroedLockBytes(std::string& bytes) : m_bytes(bytes) { }
    virtual ~ZeroedLockBytes() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_ILockBytes)) {
            *object = static_cast<ILockBytes*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE ReadAt(ULARGE_INTEGER offset, void* into, ULONG count, ULONG* read) override
    {
        // Both the start and the length are clamped to the string. For example, with size 10,
        // offset 8 and count 5, two bytes are copied. An offset past the end copies nothing and
        // still returns S_OK.
        const std::size_t at = std::min<std::size_t>(offset.QuadPart, m_bytes.size());
        const std::size_t n = std::min<std::size_t>(count, m_bytes.size() - at);
        std::memcpy(into, m_bytes.data() + at, n);
        if (read != nullptr)
            *read = static_cast<ULONG>(n);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE WriteAt(ULARGE_INTEGER offset, const void* from, ULONG count,
                                      ULONG* written) override
    {
        // For example, with size 100, offset 200 and count 8, end is 208, so bytes 100 to 199 are
        // filled with zeros.
        const std::size_t end = static_cast<std::size_t>(offset.QuadPart) + count;
        if (end > m_bytes.size())
            m_bytes.resize(end); // zeros up to the offset
        std::memcpy(m_bytes.data() + offset.QuadPart, from, count);
        if (written != nullptr)
            *written = count;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Flush() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override
    {
        // Shrinking drops the tail, and growing pads with zeros in the same way as WriteAt.
        m_bytes.resize(static_cast<std::size_t>(size.QuadPart));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override
    {
        return STG_E_INVALIDFUNCTION; // one writer, in memory: nothing to lock
    }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override
    {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override
    {
        *stat = STATSTG{};
        stat->type = STGTY_LOCKBYTES;
        stat->cbSize.QuadPart = m_bytes.size();
        return S_OK;
    }

private:
    std::string& m_bytes;
    // The count starts at one for the reference that NewZeroedLockBytes hands to the caller.
    ULONG m_references = 1;
};

} // namespace

ILockBytes* NewZeroedLockBytes(std::string& bytes) { return new ZeroedLockBytes(bytes); }

} // namespace xls
