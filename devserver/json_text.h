#pragma once
// Fast writing of JSON answers: text is written through a raw pointer into a
// block that is sized ahead of the text (and grown in place where the system
// can), so a value costs one capacity check and no per-character appends.

#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "devserver/text_block.h"

namespace devserver {

// Writes the JSON string literal of `text` (quotes included) at `out`, which has
// room for 6 * text.size() + 2 characters; returns the end of what it wrote.
// Quote, backslash and the control characters below 0x20 are escaped (the short
// escapes where JSON has them, else \u00XX in capitals); everything else,
// UTF-8 included, is copied as it is.
char* WriteJsonString(char* out, std::string_view text);

class JsonText {
public:
    // Throws std::bad_alloc when the memory is not there.
    explicit JsonText(std::size_t capacity = 4096);
    ~JsonText() { std::free(m_data); }
    JsonText(const JsonText&) = delete;
    JsonText& operator=(const JsonText&) = delete;

    std::size_t size() const { return m_len; }

    // Room for `n` more characters.
    void Need(std::size_t n)
    {
        if (m_capacity - m_len < n)
            Grow(n);
    }
    void Put(char c)
    {
        Need(1);
        m_data[m_len++] = c;
    }
    void Put(std::string_view s)
    {
        Need(s.size());
        std::memcpy(m_data + m_len, s.data(), s.size());
        m_len += s.size();
    }
    // A short piece kept in a 32-byte slot (`size` <= 32): copied as one block.
    void PutSlot(const char (&slot)[32], std::size_t size)
    {
        Need(32);
        std::memcpy(m_data + m_len, slot, 32);
        m_len += size;
    }
    void PutInt(std::int64_t v)
    {
        Need(24);
        char* p = m_data + m_len;
        m_len = static_cast<std::size_t>(std::to_chars(p, p + 24, v).ptr - m_data);
    }
    // The shortest text that reads back as the same double.
    void PutDouble(double v)
    {
        Need(40);
        char* p = m_data + m_len;
        m_len = static_cast<std::size_t>(std::to_chars(p, p + 40, v).ptr - m_data);
    }
    void PutString(std::string_view s)
    {
        Need(s.size() * 6 + 2);
        m_len = static_cast<std::size_t>(WriteJsonString(m_data + m_len, s) - m_data);
    }

    // Forgets what was written from `length` on.
    void Cut(std::size_t length) { m_len = length < m_len ? length : m_len; }
    // The text written, in a block of its own; the writer is empty afterwards.
    std::shared_ptr<const TextBlock> Take();

private:
    void Grow(std::size_t n);

    char* m_data = nullptr;
    std::size_t m_capacity = 0;
    std::size_t m_len = 0;
};

} // namespace devserver
