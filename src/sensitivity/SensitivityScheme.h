#pragma once

#include <QString>
#include <array>
#include <cstdint>

// The numeric fields of a scheme, in the order of its accessor pairs. Each carries the value of
// the sensor parameter of the same name, in that parameter's units.
enum class SchemeField {
    LockoutSpTemp1,
    LockoutSpTemp2,
    LockoutSpTemp3,
    SpThresh1,
    SpThresh2,
    SpThresh3,
    SpThresh4,
    SpThresh2Time,
    SpThresh3Time,
    SpThresh4Time,
    LockOutLp,
    LpThresh1,
    LpThresh2,
    LpThresh3,
    LpThresh4,
    LpThresh2Time,
    LpThresh3Time,
    LpThresh4Time,
    AlternateCrossovers,
    GainSwitchUsecSp,
    GainSwitchUsecLp,
    Xmit10V,
};
inline constexpr int kSchemeFieldCount = 22;

// A named preset of echo-detection settings, valid for some models, firmware versions and one
// value of the Plus capability. A numeric field of -1 is not part of the preset: it is neither
// applied nor compared.
class SensitivityScheme {
public:
    static constexpr int32_t kNotInScheme = -1;

    // Models separated by ";" ("X-510/150;X-515/150;X-530/150").
    const QString& ModelNames() const { return m_modelNames; }
    void SetModelNames(const QString& v) { m_modelNames = v; }
    // Items separated by ";": "1-39" (inclusive range), "60+" (and above) or a single number.
    const QString& FWVersions() const { return m_fwVersions; }
    void SetFWVersions(const QString& v) { m_fwVersions = v; }
    bool PlusEnabled() const { return m_plusEnabled; }
    void SetPlusEnabled(bool v) { m_plusEnabled = v; }
    const QString& Key() const { return m_key; }
    void SetKey(const QString& v) { m_key = v; }
    const QString& Name() const { return m_name; }
    void SetName(const QString& v) { m_name = v; }

    int32_t Field(SchemeField f) const { return m_fields[static_cast<size_t>(f)]; }
    void SetField(SchemeField f, int32_t v) { m_fields[static_cast<size_t>(f)] = v; }

#define KESTA_SCHEME_FIELD(name)                                                                   \
    int32_t name() const {                                                                         \
        return Field(SchemeField::name);                                                           \
    }                                                                                              \
    void Set##name(int32_t v) {                                                                    \
        SetField(SchemeField::name, v);                                                            \
    }
    KESTA_SCHEME_FIELD(LockoutSpTemp1)
    KESTA_SCHEME_FIELD(LockoutSpTemp2)
    KESTA_SCHEME_FIELD(LockoutSpTemp3)
    KESTA_SCHEME_FIELD(SpThresh1)
    KESTA_SCHEME_FIELD(SpThresh2)
    KESTA_SCHEME_FIELD(SpThresh3)
    KESTA_SCHEME_FIELD(SpThresh4)
    KESTA_SCHEME_FIELD(SpThresh2Time)
    KESTA_SCHEME_FIELD(SpThresh3Time)
    KESTA_SCHEME_FIELD(SpThresh4Time)
    KESTA_SCHEME_FIELD(LockOutLp)
    KESTA_SCHEME_FIELD(LpThresh1)
    KESTA_SCHEME_FIELD(LpThresh2)
    KESTA_SCHEME_FIELD(LpThresh3)
    KESTA_SCHEME_FIELD(LpThresh4)
    KESTA_SCHEME_FIELD(LpThresh2Time)
    KESTA_SCHEME_FIELD(LpThresh3Time)
    KESTA_SCHEME_FIELD(LpThresh4Time)
    KESTA_SCHEME_FIELD(AlternateCrossovers)
    KESTA_SCHEME_FIELD(GainSwitchUsecSp)
    KESTA_SCHEME_FIELD(GainSwitchUsecLp)
    KESTA_SCHEME_FIELD(Xmit10V)
#undef KESTA_SCHEME_FIELD

    bool operator==(const SensitivityScheme&) const = default;

private:
    QString m_modelNames;
    QString m_fwVersions;
    bool m_plusEnabled = false;
    QString m_key;
    QString m_name;
    std::array<int32_t, kSchemeFieldCount> m_fields = [] {
        std::array<int32_t, kSchemeFieldCount> a{};
        a.fill(kNotInScheme);
        return a;
    }();
};
