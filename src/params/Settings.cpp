/*
 * Implements the keyed collection. m_items holds the descriptors and m_keys holds their keys at
 * the same indexes, so every insertion and deletion changes both in step. Key lookups use
 * IndexOfKey's case-insensitive linear scan, and the CheckedIndex overloads turn a 1-based
 * position or a key into a 0-based index or throw.
 */
#include "params/Settings.h"

#include "params/ParameterErrors.h"

namespace {
const QString kSource = QStringLiteral("Settings");
}

// The duplicate check runs before either container is touched, so a throw leaves both containers
// unchanged.
Setting& Settings::Add(const QString& key) {
    if (IndexOfKey(key) >= 0)
        throw ParameterErrors::DuplicateKey(key, kSource);
    m_items.emplace_back(key);
    m_keys.append(key);
    return m_items.back();
}

void Settings::Delete(int position) {
    const int i = CheckedIndex(position);
    m_items.erase(m_items.begin() + i);
    m_keys.removeAt(i);
}

void Settings::Delete(const QString& key) {
    const int i = CheckedIndex(key);
    m_items.erase(m_items.begin() + i);
    m_keys.removeAt(i);
}

Setting& Settings::item(int position) {
    return m_items[CheckedIndex(position)];
}
const Setting& Settings::item(int position) const {
    return m_items[CheckedIndex(position)];
}
Setting& Settings::item(const QString& key) {
    return m_items[CheckedIndex(key)];
}
const Setting& Settings::item(const QString& key) const {
    return m_items[CheckedIndex(key)];
}

// Linear scan, so each key lookup costs O(Count); with "LockOut" stored, "lockout" returns its
// index.
int Settings::IndexOfKey(const QString& key) const {
    for (int i = 0; i < m_keys.size(); ++i)
        if (m_keys[i].compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Converts 1-based to 0-based. With three entries, 3 gives 2, while 0 and 4 both throw.
int Settings::CheckedIndex(int position) const {
    if (position < 1 || position > Count())
        throw ParameterErrors::SubscriptOutOfRange(kSource);
    return position - 1;
}

// An absent key throws KeyNotFound, naming the key.
int Settings::CheckedIndex(const QString& key) const {
    const int i = IndexOfKey(key);
    if (i < 0)
        throw ParameterErrors::KeyNotFound(key, kSource);
    return i;
}
