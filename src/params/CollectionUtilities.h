#pragma once

#include <algorithm>
#include <iterator>

// Small helpers for name lists and other plain collections (QStringList, QList, std::vector).
// Items compare with ==, so names compare with their letter case.

// 1-based position of the first item equal to value, or 0.
template <class Collection, class Value>
int CollectionIndexOf(const Collection& collection, const Value& value) {
    int position = 1;
    for (const auto& item : collection) {
        if (item == value)
            return position;
        ++position;
    }
    return 0;
}

template <class Collection, class Value>
bool CollectionContains(const Collection& collection, const Value& value) {
    return CollectionIndexOf(collection, value) != 0;
}

template <class Collection> void ClearCollection(Collection& collection) {
    collection.clear();
}

// Empties target, then appends every item of source in order.
template <class Source, class Target> void CopyCollection(const Source& source, Target& target) {
    target.clear();
    std::copy(std::begin(source), std::end(source), std::back_inserter(target));
}
