/*
 * Reads and writes the compound document through the system's structured storage, with a
 * MemoryLockBytes holding the file's bytes in both directions. Reading copies the caller's bytes
 * into one, opens a root IStorage on it, and readChildren enumerates each storage depth-first,
 * handing streams to readStream; a shared ReadState carries the byte total and the first error.
 * Writing creates a docfile on an empty store, and writeChildren adds storages and streams in
 * vector order, committing each storage. The root's commit and release then leave the finished
 * file in the store's string. Held releases every COM object on scope exit, so early returns and
 * throws need no cleanup.
 */
#include "xls/compound_file.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>

// clang-format off
#include <windows.h>
#include <objbase.h>
#include <ole2.h>
// clang-format on

namespace xls {
namespace {

constexpr int kMaxDepth = 32;
constexpr std::size_t kMaxTotal = 256u << 20;

// Releases a COM object when it goes out of scope.
template <class T> class Held {
public:
    Held() = default;
    ~Held()
    {
        if (m_object != nullptr)
            m_object->Release();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    // Address of the held pointer for a COM out parameter; an object already held is not released,
    // so it is called on an empty Held.
    T** out() { return &m_object; }
    T* operator->() const { return m_object; }
    T* get() const { return m_object; }

private:
    T* m_object = nullptr;
};

// Converts UTF-8 to UTF-16 through std::filesystem::path, which takes a u8string as UTF-8; Utf8
// below is the reverse.
std::wstring Wide(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

std::string Utf8(const wchar_t* wide)
{
    const std::u8string text = std::filesystem::path(wide).u8string();
    return std::string(text.begin(), text.end());
}

// A CLSID in memory has the byte layout the file stores (little-endian fields).
ClassId ClassIdOf(const CLSID& clsid)
{
    ClassId id{};
    std::memcpy(id.data(), &clsid, id.size());
    return id;
}

CLSID ClsidOf(const ClassId& id)
{
    CLSID clsid{};
    std::memcpy(&clsid, id.data(), id.size());
    return clsid;
}

// The bytes of a compound document in memory, for the system's structured storage.
// Growth is filled with zeros: the storage writes sectors in part and leaves the rest
// as the memory held it, and memory from the system's allocator (as that of
// CreateILockBytesOnHGlobal under Wine) can carry anything, even the environment.
class MemoryLockBytes final : public ILockBytes {
public:
    // The object starts with one reference, which the caller's Held takes over; the private
    // destructor leaves Release as the only way to delete it.
    explicit MemoryLockBytes(std::string bytes = {}) : m_bytes(std::move(bytes)) { }
    MemoryLockBytes(const MemoryLockBytes&) = delete;
    MemoryLockBytes& operator=(const MemoryLockBytes&) = delete;

    const std::string& bytes() const { return m_bytes; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ILockBytes)) {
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
        // Deletes itself at zero, so nothing may touch the object after a Release that returned 0.
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    // Copies what lies inside the string and reports the count; reads at or past the end give 0
    // bytes and still S_OK. E.g. 1000 bytes held, offset 900, count 512: 100 bytes are copied.
    HRESULT STDMETHODCALLTYPE ReadAt(ULARGE_INTEGER offset, void* target, ULONG count, ULONG* read) override
    {
        ULONG done = 0;
        if (offset.QuadPart < m_bytes.size()) {
            done = static_cast<ULONG>(std::min<ULONGLONG>(count, m_bytes.size() - offset.QuadPart));
            std::memcpy(target, m_bytes.data() + offset.QuadPart, done);
        }
        if (read != nullptr)
            *read = done;
        return S_OK;
    }
    // Writes ending past 512 MiB, twice the stream cap, are refused; an allocation failure is
    // returned as an HRESULT, since no exception may leave a COM method.
    HRESULT STDMETHODCALLTYPE WriteAt(ULARGE_INTEGER offset, const void* source, ULONG count,
                                      ULONG* written) override
    {
        if (offset.QuadPart + count > kMaxTotal * 2)
            return STG_E_MEDIUMFULL;
        const std::size_t end = static_cast<std::size_t>(offset.QuadPart) + count;
        try {
            if (m_bytes.size() < end)
                m_bytes.resize(end, '\0');
        } catch (const std::bad_alloc&) {
            return STG_E_INSUFFICIENTMEMORY;
        }
        std::memcpy(m_bytes.data() + offset.QuadPart, source, count);
        if (written != nullptr)
            *written = count;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Flush() override { return S_OK; }
    // Truncates or extends to exactly the given size, with the same 512 MiB limit as WriteAt.
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override
    {
        if (size.QuadPart > kMaxTotal * 2)
            return STG_E_MEDIUMFULL;
        try {
            m_bytes.resize(static_cast<std::size_t>(size.QuadPart), '\0');
        } catch (const std::bad_alloc&) {
            return STG_E_INSUFFICIENTMEMORY;
        }
        return S_OK;
    }
    // One user in one process: there is nothing to lock against.
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return S_OK; }
    // Only the type and size are filled; the name stays null whatever flag is passed, so callers
    // have nothing to free.
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override
    {
        if (stat == nullptr)
            return E_POINTER;
        *stat = STATSTG{};
        stat->type = STGTY_LOCKBYTES;
        stat->cbSize.QuadPart = m_bytes.size();
        return S_OK;
    }

private:
    ~MemoryLockBytes() = default;

    std::string m_bytes;
    ULONG m_references = 1;
};

struct ReadState {
    std::size_t total = 0;
    std::string error;
};

// Reads the stream that stat names into entry.data, at most 1 MiB per request so each fits a
// ULONG: a 2.5 MiB stream takes reads of 1, 1 and 0.5 MiB. A read returning 0 bytes before the end
// fails rather than looping forever.
bool readStream(IStorage* dir, const STATSTG& stat, CompoundEntry& entry, ReadState& state)
{
    const ULONGLONG size = stat.cbSize.QuadPart;
    // Compared with the remaining budget so the test cannot overflow: with 250 MiB taken, a 10 MiB
    // stream fails since 10 > 6.
    if (size > kMaxTotal - state.total) {
        state.error = "streams too large";
        return false;
    }
    Held<IStream> stream;
    if (FAILED(dir->OpenStream(stat.pwcsName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.out()))) {
        state.error = "stream '" + entry.name + "' cannot be read";
        return false;
    }
    state.total += static_cast<std::size_t>(size);
    entry.data.resize(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < entry.data.size()) {
        ULONG got = 0;
        const ULONG want = static_cast<ULONG>(std::min<std::size_t>(entry.data.size() - done, 1u << 20));
        if (FAILED(stream->Read(entry.data.data() + done, want, &got)) || got == 0) {
            state.error = "stream '" + entry.name + "' cannot be read";
            return false;
        }
        done += got;
    }
    return true;
}

// Appends dir's children to out in enumeration order, recursing into storages with depth one
// higher; the root's children are depth 0, so a 33rd nested storage is refused.
bool readChildren(IStorage* dir, std::vector<CompoundEntry>& out, int depth, ReadState& state)
{
    if (depth > kMaxDepth) {
        state.error = "storages nested too deeply";
        return false;
    }
    Held<IEnumSTATSTG> list;
    if (FAILED(dir->EnumElements(0, nullptr, 0, list.out()))) {
        state.error = "unreadable directory entry";
        return false;
    }
    STATSTG stat{};
    HRESULT next;
    // Next gives S_OK per element and S_FALSE at the end; only a failure code after the loop is an
    // error.
    while ((next = list->Next(1, &stat, nullptr)) == S_OK) {
        CompoundEntry entry;
        // pwcsName is allocated by the enumerator and freed on each path below, including skipped
        // entries.
        entry.name = Utf8(stat.pwcsName);
        bool ok = true;
        if (stat.type == STGTY_STORAGE) {
            entry.storage = true;
            entry.classId = ClassIdOf(stat.clsid);
            Held<IStorage> child;
            if (FAILED(dir->OpenStorage(stat.pwcsName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                        child.out()))) {
                state.error = "unreadable directory entry";
                ok = false;
            } else {
                // child is released when it leaves scope, after its whole subtree has been read.
                ok = readChildren(child.get(), entry.children, depth + 1, state);
            }
        } else if (stat.type == STGTY_STREAM) {
            ok = readStream(dir, stat, entry, state);
        } else {
            ::CoTaskMemFree(stat.pwcsName);
            continue; // neither stream nor storage: nothing a workbook holds
        }
        ::CoTaskMemFree(stat.pwcsName);
        if (!ok)
            return false;
        out.push_back(std::move(entry));
    }
    if (FAILED(next)) {
        state.error = "unreadable directory entry";
        return false;
    }
    return true;
}

// Creates each entry under dir in vector order; with STGM_CREATE a second entry of the same name
// replaces the first. Each storage gets its class and children and is committed before its Held
// releases it.
void writeChildren(IStorage* dir, const std::vector<CompoundEntry>& entries)
{
    constexpr DWORD mode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    for (const CompoundEntry& entry : entries) {
        const std::wstring name = Wide(entry.name);
        // Built once, so every later failure for this entry throws the same message.
        const std::runtime_error failure("cannot write the entry '" + entry.name + "'");
        if (entry.storage) {
            Held<IStorage> child;
            if (FAILED(dir->CreateStorage(name.c_str(), mode, 0, 0, child.out())))
                throw std::runtime_error("cannot create the entry '" + entry.name + "'");
            if (FAILED(child->SetClass(ClsidOf(entry.classId))))
                throw failure;
            writeChildren(child.get(), entry.children);
            if (FAILED(child->Commit(STGC_DEFAULT)))
                throw failure;
            continue;
        }
        Held<IStream> stream;
        if (FAILED(dir->CreateStream(name.c_str(), mode, 0, 0, stream.out())))
            throw std::runtime_error("cannot create the entry '" + entry.name + "'");
        std::size_t done = 0;
        while (done < entry.data.size()) {
            const ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(entry.data.size() - done, 1u << 20));
            ULONG written = 0;
            if (FAILED(stream->Write(entry.data.data() + done, chunk, &written)) || written != chunk)
                throw failure;
            done += chunk;
        }
    }
}

} // namespace

// Refuses inputs over 512 MiB, since the whole input is copied, then copies the bytes into a
// MemoryLockBytes, so data need not outlive the call. document is replaced only on success.
bool readCompoundDocument(const void* data, std::size_t size, CompoundDocument& document, std::string& error)
{
    if (!hasCompoundSignature(data, size)) {
        error = "no compound document signature";
        return false;
    }
    if (size > kMaxTotal * 2) {
        error = "streams too large";
        return false;
    }
    Held<MemoryLockBytes> bytes;
    try {
        *bytes.out() = new MemoryLockBytes(std::string(static_cast<const char*>(data), size));
    } catch (const std::bad_alloc&) {
        error = "cannot read the file";
        return false;
    }
    Held<IStorage> root;
    if (FAILED(::StgOpenStorageOnILockBytes(bytes.get(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr,
                                            0, root.out()))) {
        error = "not a compound document";
        return false;
    }
    CompoundDocument result;
    STATSTG stat{};
    // STATFLAG_NONAME asks for no name, so there is none to free.
    if (FAILED(root->Stat(&stat, STATFLAG_NONAME))) {
        error = "not a compound document";
        return false;
    }
    result.rootClassId = ClassIdOf(stat.clsid);
    ReadState state;
    if (!readChildren(root.get(), result.entries, 0, state)) {
        error = state.error;
        return false;
    }
    document = std::move(result);
    return true;
}

// Builds the file on an empty MemoryLockBytes; root lives only in the inner block, so its commit
// and release happen before bytes() is read. A throw releases root and then the store through
// Held. The returned string is a copy, since the store is freed on return.
std::string writeCompoundDocument(const CompoundDocument& document)
{
    Held<MemoryLockBytes> bytes;
    *bytes.out() = new MemoryLockBytes();
    {
        Held<IStorage> root;
        if (FAILED(::StgCreateDocfileOnILockBytes(
                bytes.get(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, root.out())))
            throw std::runtime_error("cannot create a compound document");
        if (FAILED(root->SetClass(ClsidOf(document.rootClassId))))
            throw std::runtime_error("cannot write the compound document");
        writeChildren(root.get(), document.entries);
        if (FAILED(root->Commit(STGC_DEFAULT)))
            throw std::runtime_error("cannot write the compound document");
    } // the root's release writes its last sectors
    if (bytes->bytes().empty())
        throw std::runtime_error("cannot write the compound document");
    return bytes->bytes();
}

// Builds the whole file in memory, then writes it at the FILE's current position; a short fwrite,
// a failed flush or the error flag throws.
void writeCompoundDocument(const CompoundDocument& document, std::FILE* file)
{
    const std::string bytes = writeCompoundDocument(document);
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fflush(file) != 0 ||
        std::ferror(file))
        throw std::runtime_error("cannot write the compound document");
}

} // namespace xls
