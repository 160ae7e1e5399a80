#pragma once
// A finished text in a memory block of its own, shared between the kept answers
// and the answers being sent, so that a large answer is never copied.

#include <cstddef>
#include <cstdlib>
#include <string_view>

namespace devserver {

class TextBlock {
public:
    // Takes over `data`, a block from std::malloc holding `size` characters.
    TextBlock(char* data, std::size_t size) : m_data(data), m_size(size) { }
    ~TextBlock() { std::free(m_data); }
    TextBlock(const TextBlock&) = delete;
    TextBlock& operator=(const TextBlock&) = delete;

    std::string_view View() const { return {m_data, m_size}; }

private:
    char* m_data;
    std::size_t m_size;
};

} // namespace devserver
