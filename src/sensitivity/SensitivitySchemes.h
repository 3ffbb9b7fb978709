#pragma once

#include "sensitivity/SensitivityScheme.h"

#include <QString>
#include <QStringList>
#include <deque>

// An ordered collection of schemes keyed by decimal key text, insertion order kept: the master
// table and the list that applies to the sensor on line. References returned by Add and item
// stay valid until the entry is deleted.
class SensitivitySchemes {
public:
    // A new scheme stored under the decimal text of key, with Name = name and Key = that text.
    // With a template, every field of the template is then copied in, its Name and Key
    // included, so a copy in the applicable list still shows its master key. A key already
    // present raises SensitivityErrors::kDuplicateKey and leaves the collection unchanged.
    SensitivityScheme& Add(const QString& name, int32_t key,
                           const SensitivityScheme* templateScheme = nullptr);
    // Copies every field of source into target.
    static void SetEqual(SensitivityScheme& target, const SensitivityScheme& source);
    int Count() const { return static_cast<int>(m_items.size()); }
    void Delete(int position);
    void Delete(const QString& key);
    // Position out of 1..Count raises kSubscriptOutOfRange; an absent key kInvalidArgument.
    SensitivityScheme& item(int position);
    const SensitivityScheme& item(int position) const;
    SensitivityScheme& item(const QString& key);
    const SensitivityScheme& item(const QString& key) const;

    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.cbegin(); }
    auto end() const { return m_items.cend(); }

private:
    int IndexOfKey(const QString& key) const;
    int CheckedIndex(int position) const;
    int CheckedIndex(const QString& key) const;

    std::deque<SensitivityScheme> m_items;
    QStringList m_keys;
};
