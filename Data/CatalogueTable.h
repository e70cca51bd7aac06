#pragma once

#include <map>

#include "Data/ContentRevision.h"

namespace q2 {

namespace catalogue_detail {
// Loads the shipped catalogue the first time any table is touched (Data/CatalogueLoader.cpp).
void ensureLoaded();
} // namespace catalogue_detail

class CatalogueLoader;

// A class-level table of catalogue rows indexed by number. A missing row is a hole: it
// reads as null and keeps every other index where it was, so saved numbers stay valid
// after an extension removes a row. Rows may be set beyond the last index, up to maxIndex;
// the table holds only the rows it has, so a high number costs no more than a low one.
template <class Row>
class CatalogueTable {
public:
    // The highest row number a catalogue holds; content and extensions name no higher one.
    static constexpr int maxIndex = 65535;

    // The row at the index, or null for a hole or an index outside the table.
    const Row* operator[](int index) const {
        catalogue_detail::ensureLoaded();
        return rawGet(index);
    }
    bool has(int index) const { return (*this)[index] != nullptr; }

    // One past the highest index that holds a row; walk 0..size()-1 and skip holes.
    int size() const {
        catalogue_detail::ensureLoaded();
        return rows_.empty() ? 0 : rows_.rbegin()->first + 1;
    }

    // The extension interface: put a row at the index (replacing any row there) or
    // delete it, leaving a hole. An index outside 0 to maxIndex is refused.
    bool set(int index, Row row) {
        catalogue_detail::ensureLoaded();
        return rawSet(index, std::move(row));
    }
    void remove(int index) {
        catalogue_detail::ensureLoaded();
        if (rows_.erase(index)) ContentRevision::bump();
    }

private:
    friend class CatalogueLoader;

    const Row* rawGet(int index) const {
        const auto it = rows_.find(index);
        return it == rows_.end() ? nullptr : &it->second;
    }
    bool rawSet(int index, Row row) {
        if (index < 0 || index > maxIndex) return false;
        rows_.insert_or_assign(index, std::move(row));
        ContentRevision::bump();
        return true;
    }
    void rawClear() {
        rows_.clear();
        ContentRevision::bump();
    }

    std::map<int, Row> rows_;
};

} // namespace q2
