/*
 * Reads a compound document from memory into a tree of CompoundEntry values through libgsf, and
 * writes such a tree back. readChildren walks each storage depth-first, copying class ids and
 * stream bytes. One ReadState counts stream bytes against the cap and keeps the message of the
 * failure that stopped the walk. writeChildren mirrors the tree into an MSOLE outfile, closing
 * each child before making the next. writeDocumentTo creates and closes the root for both public
 * writers, which differ only in the sink: memory copied into a string, or the caller's FILE.
 */
#include "xls/compound_file.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <cstring>
#include <stdexcept>

namespace xls {
namespace {

constexpr int kMaxDepth = 32;
// 256 << 20 is 268,435,456 bytes, counted over all streams of the document together, not per
// stream.
constexpr std::size_t kMaxTotal = 256u << 20;

struct ReadState {
    std::size_t total = 0;
    std::string error;
};

// Appends dir's children to out in index order and returns false at the first failure, with
// state.error set. The root's children are depth 0, so 32 storages nested below the root are read
// and a 33rd is refused.
bool readChildren(GsfInfile* dir, std::vector<CompoundEntry>& out, int depth, ReadState& state)
{
    if (depth > kMaxDepth) {
        state.error = "storages nested too deeply";
        return false;
    }
    int count = gsf_infile_num_children(dir);
    for (int i = 0; i < count; ++i) {
        GsfInput* child = gsf_infile_child_by_index(dir, i);
        if (!child) {
            state.error = "unreadable directory entry";
            return false;
        }
        CompoundEntry entry;
        const char* name = gsf_infile_name_by_index(dir, i);
        entry.name = name ? name : "";
        bool ok = true;
        // A storage is an infile reporting a non-negative child count; everything else is read as
        // a stream.
        if (GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0) {
            entry.storage = true;
            if (GSF_IS_INFILE_MSOLE(child))
                gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(child), entry.classId.data());
            ok = readChildren(GSF_INFILE(child), entry.children, depth + 1, state);
        } else {
            gsf_off_t size = gsf_input_size(child);
            // Testing against the remaining budget cannot overflow: with 200 MiB already read, a
            // 60 MiB stream fails since 60 > 56.
            if (size < 0 || static_cast<std::size_t>(size) > kMaxTotal - state.total) {
                state.error = "streams too large";
                ok = false;
            } else {
                state.total += static_cast<std::size_t>(size);
                entry.data.resize(static_cast<std::size_t>(size));
                if (size > 0 && !gsf_input_read(child, static_cast<std::size_t>(size),
                                                reinterpret_cast<guint8*>(entry.data.data()))) {
                    state.error = "stream '" + entry.name + "' cannot be read";
                    ok = false;
                }
            }
        }
        // Released before the result is checked, so a failing entry is freed too; entry is added
        // only once its whole subtree was read.
        g_object_unref(child);
        if (!ok)
            return false;
        out.push_back(std::move(entry));
    }
    return true;
}

void writeChildren(GsfOutfile* dir, const std::vector<CompoundEntry>& entries)
{
    for (const CompoundEntry& entry : entries) {
        GsfOutput* child = gsf_outfile_new_child(dir, entry.name.c_str(), entry.storage);
        if (!child)
            throw std::runtime_error("cannot create the entry '" + entry.name + "'");
        bool ok = true;
        if (entry.storage) {
            gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(child), entry.classId.data());
            try {
                writeChildren(GSF_OUTFILE(child), entry.children);
            } catch (...) {
                gsf_output_close(child);
                g_object_unref(child);
                throw;
            }
        } else if (!entry.data.empty()) {
            ok = gsf_output_write(child, entry.data.size(),
                                  reinterpret_cast<const guint8*>(entry.data.data()));
        }
        // The child is closed even after a failed write, and either failure throws.
        ok = gsf_output_close(child) && ok;
        g_object_unref(child);
        if (!ok)
            throw std::runtime_error("cannot write the entry '" + entry.name + "'");
    }
}

} // namespace

// libgsf reads the caller's bytes in place without taking them over, so data must stay valid while
// the tree is read; document is replaced only on success.
bool readCompoundDocument(const void* data, std::size_t size, CompoundDocument& document, std::string& error)
{
    if (!hasCompoundSignature(data, size)) {
        error = "no compound document signature";
        return false;
    }
    GsfInput* input = gsf_input_memory_new(static_cast<const guint8*>(data), static_cast<gsf_off_t>(size),
                                           FALSE);
    if (!input) {
        error = "cannot read the file";
        return false;
    }
    GError* gerror = nullptr;
    GsfInfile* root = gsf_infile_msole_new(input, &gerror);
    g_object_unref(input);
    if (!root) {
        error = gerror ? gerror->message : "not a compound document";
        if (gerror)
            g_error_free(gerror);
        return false;
    }
    CompoundDocument result;
    gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(root), result.rootClassId.data());
    ReadState state;
    bool ok = readChildren(root, result.entries, 0, state);
    g_object_unref(root);
    if (!ok) {
        error = state.error;
        return false;
    }
    document = std::move(result);
    return true;
}

namespace {

// Writes the document into `sink` and closes it. Throws when libgsf reports a failure.
void writeDocumentTo(GsfOutput* sink, const CompoundDocument& document)
{
    GsfOutfile* root = gsf_outfile_msole_new(sink);
    if (!root)
        throw std::runtime_error("cannot create a compound document");
    gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(root), document.rootClassId.data());
    try {
        writeChildren(root, document.entries);
    } catch (...) {
        gsf_output_close(GSF_OUTPUT(root));
        g_object_unref(root);
        throw;
    }
    bool ok = gsf_output_close(GSF_OUTPUT(root));
    g_object_unref(root);
    if (!ok)
        throw std::runtime_error("cannot write the compound document");
}

} // namespace

// Bytes are taken after writeDocumentTo has closed the root, when the memory output holds the
// finished file; an empty result counts as failure.
std::string writeCompoundDocument(const CompoundDocument& document)
{
    GsfOutput* sink = gsf_output_memory_new();
    std::string bytes;
    try {
        writeDocumentTo(sink, document);
        const guint8* raw = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink));
        gsf_off_t len = gsf_output_size(sink);
        if (raw && len > 0)
            bytes.assign(reinterpret_cast<const char*>(raw), static_cast<std::size_t>(len));
    } catch (...) {
        g_object_unref(sink);
        throw;
    }
    g_object_unref(sink); // closed together with the compound document
    if (bytes.empty())
        throw std::runtime_error("cannot write the compound document");
    return bytes;
}

void writeCompoundDocument(const CompoundDocument& document, std::FILE* file)
{
    GsfOutput* sink = gsf_output_stdio_new_FILE("workbook", file, TRUE);
    if (!sink)
        throw std::runtime_error("cannot write the compound document");
    try {
        writeDocumentTo(sink, document);
    } catch (...) {
        g_object_unref(sink);
        throw;
    }
    g_object_unref(sink);
    // Data may still sit in the FILE's buffer; flushing here turns a late write error into an
    // exception.
    if (std::fflush(file) != 0 || std::ferror(file))
        throw std::runtime_error("cannot write the compound document");
}

} // namespace xls
