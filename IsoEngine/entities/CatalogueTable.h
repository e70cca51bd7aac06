#pragma once

#include <memory>
#include <vector>

namespace q2 {

namespace catalogue_detail {
// Loads the shipped catalogue the first time any table is touched (Data/CatalogueLoader.cpp).
void ensureLoaded();
} // namespace catalogue_detail

class CatalogueLoader;

// A class-level table of catalogue rows indexed by number. A missing row is a hole: it
// reads as null and keeps every other index where it was, so saved numbers stay valid
// after an extension removes a row. Rows may be set beyond the last index.
template <class Row>
class CatalogueTable {
public:
    // The row at the index, or null for a hole or an index outside the table.
    const Row* operator[](int index) const {
        catalogue_detail::ensureLoaded();
        return rawGet(index);
    }
    bool has(int index) const { return (*this)[index] != nullptr; }

    // One past the highest index that may hold a row; walk 0..size()-1 and skip holes.
    int size() const {
        catalogue_detail::ensureLoaded();
        return static_cast<int>(rows_.size());
    }

    // The extension interface: put a row at the index (replacing any row there) or
    // delete it, leaving a hole.
    void set(int index, Row row) {
        catalogue_detail::ensureLoaded();
        rawSet(index, std::move(row));
    }
    void remove(int index) {
        catalogue_detail::ensureLoaded();
        if (index >= 0 && index < static_cast<int>(rows_.size())) rows_[index].reset();
    }

private:
    friend class CatalogueLoader;

    const Row* rawGet(int index) const {
        if (index < 0 || index >= static_cast<int>(rows_.size())) return nullptr;
        return rows_[index].get();
    }
    void rawSet(int index, Row row) {
        if (index < 0) return;
        if (index >= static_cast<int>(rows_.size())) rows_.resize(index + 1);
        rows_[index] = std::make_unique<const Row>(std::move(row));
    }
    void rawClear() { rows_.clear(); }

    std::vector<std::unique_ptr<const Row>> rows_;
};

} // namespace q2
