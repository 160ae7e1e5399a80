#pragma once
// The model: the URI root and the tables the client registers, in a fixed order
// that gives each its table index.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "records/record.h"

class TSQLModel {
public:
    explicit TSQLModel(std::string root);

    const std::string& Root() const { return m_root; }

    // Registers a table; a record of the type is the prototype for new ones.
    void Add(std::unique_ptr<TSQLRecord> prototype);

    std::size_t TableCount() const { return m_tables.size(); }
    std::string_view TableName(std::size_t index) const;
    // Index of a table by name, ignoring ASCII case; -1 when not registered.
    int TableIndex(std::string_view name) const;
    // A new, empty record of a registered table; nullptr for an index out of range.
    std::unique_ptr<TSQLRecord> NewRecord(std::size_t index) const;

private:
    std::string m_root;
    std::vector<std::unique_ptr<TSQLRecord>> m_tables;
};

// The client's model: root "root" and, in this order, AuthUser, AuthGroup, MO (the
// Boolean declaration), Options, Recs, MestoUkusa, Work, Remaining, Obrab.
std::unique_ptr<TSQLModel> CreateModel();
