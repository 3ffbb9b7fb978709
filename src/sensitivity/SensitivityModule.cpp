/*
 * Picks the presets that apply to one model, firmware version and Plus setting, and identifies
 * which preset a set of values equals. BuildApplicableSchemes filters the master collection with
 * FwVerMatch and renumbers the survivors from 1. FindMatchingSchemeName then compares a scheme
 * against that filtered list field by field, using SchemesEqual.
 */
#include "sensitivity/SensitivityModule.h"

#include "base/DiagnosticLog.h"
#include "base/Prompter.h"

#include <iterator>

namespace {

// The order in which the fields are compared.
constexpr SchemeField kComparedFields[] = {
    SchemeField::LpThresh1,           SchemeField::LpThresh2,
    SchemeField::LpThresh3,           SchemeField::LpThresh4,
    SchemeField::LpThresh2Time,       SchemeField::LpThresh3Time,
    SchemeField::LpThresh4Time,       SchemeField::LockoutSpTemp1,
    SchemeField::LockoutSpTemp2,      SchemeField::LockoutSpTemp3,
    SchemeField::SpThresh1,           SchemeField::SpThresh2,
    SchemeField::SpThresh3,           SchemeField::SpThresh4,
    SchemeField::SpThresh2Time,       SchemeField::SpThresh3Time,
    SchemeField::SpThresh4Time,       SchemeField::LockOutLp,
    SchemeField::AlternateCrossovers, SchemeField::GainSwitchUsecSp,
    SchemeField::GainSwitchUsecLp,    SchemeField::Xmit10V,
};
// This keeps the compared list covering every field exactly once.
static_assert(std::size(kComparedFields) == kSchemeFieldCount);

struct BadNumber {
    QString text;
};

// Surrounding spaces are ignored. Empty or non-numeric text throws BadNumber, which FwVerMatch
// catches.
int32_t ReadNumber(const QString& text) {
    bool ok = false;
    const int32_t v = text.trimmed().toInt(&ok);
    if (!ok)
        throw BadNumber{text};
    return v;
}

// "1-39" matches 1 to 39 inclusive, "60+" matches 60 and above, and any other item must equal v
// exactly. Version 45 matches neither "1-39" nor "60+".
bool ItemMatches(int32_t v, const QString& item) {
    const qsizetype dash = item.indexOf(QLatin1Char('-'));
    if (dash >= 0)
        return ReadNumber(item.left(dash)) <= v && v <= ReadNumber(item.mid(dash + 1));
    const qsizetype plus = item.indexOf(QLatin1Char('+'));
    if (plus >= 0)
        return v >= ReadNumber(item.left(plus));
    return v == ReadNumber(item);
}

} // namespace

SensitivitySchemes BuildApplicableSchemes(const SensitivitySchemes& master, const QString& model,
                                          int32_t firmwareVersion, bool plusEnabled) {
    LogDiagnostic(QStringLiteral("OndoModule.BuildApplicableSchemes - start"));
    SensitivitySchemes applicable;
    int32_t counter = 0;
    for (const SensitivityScheme& scheme : master) {
        // The check is a case-sensitive substring search over the semicolon-joined model list. An
        // empty model matches nothing.
        if (model.isEmpty() || !scheme.ModelNames().contains(model, Qt::CaseSensitive))
            continue;
        if (!FwVerMatch(firmwareVersion, scheme.FWVersions()))
            continue;
        if (scheme.PlusEnabled() != plusEnabled)
            continue;
        // The new keys are positions in the filtered list, 1, 2, 3 and so on, not the master keys.
        ++counter;
        applicable.Add(scheme.Name(), counter, &scheme);
    }
    LogDiagnostic(QStringLiteral("OndoModule.BuildApplicableSchemes - end"));
    return applicable;
}

// Items are tried left to right, and the first match returns true.
bool FwVerMatch(int32_t firmwareVersion, const QString& versionList) {
    try {
        for (const QString& item : versionList.split(QLatin1Char(';')))
            if (ItemMatches(firmwareVersion, item))
                return true;
    } catch (const BadNumber& bad) {
        // A malformed item stops the search with a warning and a false result, even if later items
        // would have matched.
        Prompter::Current().Ask(
            kSensitivityProblemTitle,
            QStringLiteral("FwVerMatch\nType mismatch: \"%1\" is not a whole number").arg(bad.text),
            Prompter::Buttons::Ok, Prompter::Icon::Warning);
    }
    return false;
}

const SensitivityScheme* FindSchemeByName(const SensitivitySchemes& applicable,
                                          const QString& name) {
    for (const SensitivityScheme& scheme : applicable)
        if (scheme.Name() == name)
            return &scheme;
    return nullptr;
}

bool SchemesEqual(const SensitivityScheme& a, const SensitivityScheme& b) {
    for (SchemeField f : kComparedFields) {
        const int32_t x = a.Field(f);
        const int32_t y = b.Field(f);
        // A field that is not in the scheme on either side is skipped. Because of this, a
        // long-ping-only preset is compared only on its seven long-ping fields.
        if (x != SensitivityScheme::kNotInScheme && y != SensitivityScheme::kNotInScheme && x != y)
            return false;
    }
    return true;
}

QString FindMatchingSchemeName(const SensitivitySchemes& applicable,
                               const SensitivityScheme& scheme) {
    QString name;
    // The loop does not stop at the first match, so when several presets are equal the last one
    // wins. The result is an empty string when none match.
    for (const SensitivityScheme& candidate : applicable)
        if (SchemesEqual(candidate, scheme))
            name = candidate.Name();
    return name;
}
