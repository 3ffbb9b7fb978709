#pragma once

#include "params/Setting.h"

#include <QString>
#include <QStringList>
#include <deque>

// The parameter catalogue's collection: insertion order kept, lookup by 1-based position or by
// key, keys compared without regard to letter case ("Lockout" finds LockOut). The name lists
// spell several names differently from the catalogue and rely on that.
//
// References returned by Add and item stay valid until the entry is deleted.
class Settings {
public:
    // Stores a new descriptor under key with FirmwareName = key. A key already present (in any
    // letter case) raises ParameterErrors::kDuplicateKey and leaves the collection unchanged.
    Setting& Add(const QString& key);
    int Count() const { return static_cast<int>(m_items.size()); }
    // By 1-based position or by key; a missing entry raises the same errors as item.
    void Delete(int position);
    void Delete(const QString& key);
    // Position out of 1..Count raises kSubscriptOutOfRange; an absent key kInvalidArgument.
    Setting& item(int position);
    const Setting& item(int position) const;
    Setting& item(const QString& key);
    const Setting& item(const QString& key) const;

    // Insertion-order enumeration.
    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.cbegin(); }
    auto end() const { return m_items.cend(); }

private:
    // 0-based index of key, or -1.
    int IndexOfKey(const QString& key) const;
    int CheckedIndex(int position) const;
    int CheckedIndex(const QString& key) const;

    // A deque keeps references to earlier entries valid while later ones are added.
    std::deque<Setting> m_items;
    QStringList m_keys;
};
