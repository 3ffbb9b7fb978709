/*
 * Keeps schemes in a deque alongside a list of their key texts, so every add and delete touches
 * both at the same index and position i in one always matches position i in the other. Lookups by
 * 1-based position or by key go through CheckedIndex, which raises a SensitivityErrors exception
 * before any element is reached.
 */
#include "sensitivity/SensitivitySchemes.h"

#include "sensitivity/SensitivityErrors.h"

namespace {
const QString kSource = QStringLiteral("SensitivitySchemes");
}

SensitivityScheme& SensitivitySchemes::Add(const QString& name, int32_t key,
                                           const SensitivityScheme* templateScheme) {
    // The key is stored as decimal text, e.g. 7 becomes "7", and the duplicate check runs before
    // anything is built, so a clash leaves both lists unchanged.
    const QString keyText = QString::number(key);
    if (IndexOfKey(keyText) >= 0)
        throw SensitivityErrors::DuplicateKey(keyText, kSource);
    SensitivityScheme fresh;
    fresh.SetName(name);
    fresh.SetKey(keyText);
    // SetEqual overwrites the whole scheme, so the template's Name and Key replace the ones just
    // set, while m_keys still records keyText for lookups.
    if (templateScheme)
        SetEqual(fresh, *templateScheme);
    m_items.push_back(fresh);
    m_keys.append(keyText);
    return m_items.back();
}

void SensitivitySchemes::SetEqual(SensitivityScheme& target, const SensitivityScheme& source) {
    target = source;
}

void SensitivitySchemes::Delete(int position) {
    const int i = CheckedIndex(position);
    m_items.erase(m_items.begin() + i);
    m_keys.removeAt(i);
}

void SensitivitySchemes::Delete(const QString& key) {
    const int i = CheckedIndex(key);
    m_items.erase(m_items.begin() + i);
    m_keys.removeAt(i);
}

SensitivityScheme& SensitivitySchemes::item(int position) {
    return m_items[CheckedIndex(position)];
}
const SensitivityScheme& SensitivitySchemes::item(int position) const {
    return m_items[CheckedIndex(position)];
}
SensitivityScheme& SensitivitySchemes::item(const QString& key) {
    return m_items[CheckedIndex(key)];
}
const SensitivityScheme& SensitivitySchemes::item(const QString& key) const {
    return m_items[CheckedIndex(key)];
}

int SensitivitySchemes::IndexOfKey(const QString& key) const {
    // Letter case is ignored, and the first key in insertion order that matches wins.
    for (int i = 0; i < m_keys.size(); ++i)
        if (m_keys[i].compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int SensitivitySchemes::CheckedIndex(int position) const {
    // Positions are 1-based: position 1 maps to index 0 and Count to Count - 1, while 0 or Count +
    // 1 raises.
    if (position < 1 || position > Count())
        throw SensitivityErrors::SubscriptOutOfRange(kSource);
    return position - 1;
}

int SensitivitySchemes::CheckedIndex(const QString& key) const {
    const int i = IndexOfKey(key);
    if (i < 0)
        throw SensitivityErrors::KeyNotFound(key, kSource);
    return i;
}
