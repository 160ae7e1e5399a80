/*
 * Holds the registered table prototypes in a vector whose positions are the table indexes. Lookups
 * by index or name, and new records, all go through those prototypes.
 */
#include "records/model.h"

#include "records/app_records.h"
#include "records/data_records.h"

TSQLModel::TSQLModel(std::string root) : m_root(std::move(root)) { }

void TSQLModel::Add(std::unique_ptr<TSQLRecord> prototype) { m_tables.push_back(std::move(prototype)); }

std::string_view TSQLModel::TableName(std::size_t index) const
{
    return index < m_tables.size() ? m_tables[index]->TableName() : std::string_view();
}

int TSQLModel::TableIndex(std::string_view name) const
{
    // The first registered table whose name matches wins. Lengths are compared before letters, and
    // only A to Z are folded, so "recs" finds Recs.
    for (std::size_t i = 0; i < m_tables.size(); ++i) {
        const std::string_view table = m_tables[i]->TableName();
        if (table.size() != name.size())
            continue;
        bool same = true;
        for (std::size_t c = 0; c < table.size() && same; ++c) {
            auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch; };
            same = lower(table[c]) == lower(name[c]);
        }
        if (same)
            return static_cast<int>(i);
    }
    return -1;
}

std::unique_ptr<TSQLRecord> TSQLModel::NewRecord(std::size_t index) const
{
    // CreateNew of the prototype gives a default-constructed record of its concrete type.
    return index < m_tables.size() ? m_tables[index]->CreateNew() : nullptr;
}

std::unique_ptr<TSQLModel> CreateModel()
{
    // The order of these calls fixes the indexes: AuthUser is 0, Options 3 and Obrab 8.
    auto model = std::make_unique<TSQLModel>("root");
    model->Add(std::make_unique<TSQLAuthUser>());
    model->Add(std::make_unique<TSQLAuthGroup>());
    model->Add(std::make_unique<app_data::TSQLMO>());
    model->Add(std::make_unique<TSQLOptions>());
    model->Add(std::make_unique<TSQLRecs>());
    model->Add(std::make_unique<TSQLMestoUkusa>());
    model->Add(std::make_unique<TSQLWork>());
    model->Add(std::make_unique<TSQLRemaining>());
    model->Add(std::make_unique<TSQLObrab>());
    return model;
}
