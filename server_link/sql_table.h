#pragma once
// A result table of the server: (rows + 1) x fields UTF-8 texts, row 0 holding the
// column names. Built from either answer layout of the framework: the expanded
// array of objects or the non-expanded {"fieldCount":..,"values":[..],"rowCount":..}.
// Cells point into the table's own copy of the answer where the text needs no
// unescaping; null cells read as the empty text with IsNull true.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TSQLTable {
public:
    // Parses an answer; nullptr for text that is neither layout (or is cut short).
    static std::unique_ptr<TSQLTable> Parse(std::string json);

    // Data rows, the header row excluded.
    int RowCount() const { return m_rowCount; }
    int FieldCount() const { return m_fieldCount; }

    // Row 0 = column names, rows 1..RowCount = data. Out of range gives "".
    std::string_view Get(int row, int col) const;
    bool IsNull(int row, int col) const;
    // The cell read as a number (0 for null, empty or no number).
    std::int64_t GetAsInteger(int row, int col) const;
    double GetAsFloat(int row, int col) const;

    // Column by name ignoring ASCII case; the ID column is also found as "ID",
    // "id" or "RowID" whichever of these it is named. -1 when absent.
    int FieldIndex(std::string_view name) const;
    std::string FieldName(int col) const;
    // The column named ID or RowID, -1 when none.
    int FieldIndexID() const;

    // Size of the answer the table was parsed from.
    std::size_t AnswerSize() const { return m_answerSize; }

    TSQLTable(const TSQLTable&) = delete;
    TSQLTable& operator=(const TSQLTable&) = delete;
    ~TSQLTable();

private:
    TSQLTable() = default;
    // 1 built, 0 no table, -1 an unusual answer left to the general parser
    // (ParseExpanded / ParseNotExpanded).
    int ParseExpandedDirect();
    int ParseNotExpandedDirect();
    bool ParseExpanded();
    bool ParseNotExpanded();
    // Shared by the direct walk and the general parser of each layout:
    // the cells reserved for a values array of `fieldCount` columns;
    void ReserveValues(std::int64_t rowCount, std::int64_t fieldCount);
    // an expanded row that stops early gets null for its missing trailing cells;
    void PadRow(std::size_t rowStart, std::size_t fields);
    // the counts of a values array (fieldCount within range) checked against what
    // was read, and the table's set; false when they disagree. No fields make the
    // empty table.
    bool SettleValues(std::int64_t fieldCount, std::int64_t rowCount, bool haveValues);

    // A data cell: a slice of m_json (texts are unescaped in place), or null.
    struct CellRef {
        std::uint32_t offset;
        std::uint32_t length; // NullLength for null
    };
    static constexpr std::uint32_t NullLength = 0xFFFFFFFFu;
    // Grows like a vector; large blocks ask the system for huge pages, which saves
    // most page faults on big answers.
    class CellBuffer {
    public:
        CellBuffer() = default;
        CellBuffer(const CellBuffer&) = delete;
        CellBuffer& operator=(const CellBuffer&) = delete;
        ~CellBuffer();
        void reserve(std::size_t count);
        void push_back(CellRef cell)
        {
            if (m_size == m_capacity)
                reserve(m_capacity ? m_capacity * 2 : 256);
            m_data[m_size++] = cell;
        }
        std::size_t size() const { return m_size; }
        const CellRef& operator[](std::size_t i) const { return m_data[i]; }
        CellRef& operator[](std::size_t i) { return m_data[i]; }
        void clear() { m_size = 0; }

    private:
        CellRef* m_data = nullptr;
        std::size_t m_size = 0;
        std::size_t m_capacity = 0;
        bool m_huge = false;
    };

    std::string m_json;               // the answer; data cells are slices of it
    std::vector<std::string> m_names; // row 0
    CellBuffer m_cells;               // rows 1..m_rowCount, row-major
    int m_fieldCount = 0;
    int m_rowCount = 0;
    int m_idField = -1;
    std::size_t m_answerSize = 0;
    friend struct TableBuilder;
    friend struct AnswerScanner;
};
