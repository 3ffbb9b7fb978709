/*
 * Decides whether a settings file's model name fits the sensor on line, and maps the bare
 * frequency classes of old positional files to full model names. IsModelCompatible scans the
 * compatibility rows for the file's model and accepts the on-line name when it equals that model
 * or appears among the row's alternates. LegacyModelName is a plain lookup that falls back to its
 * input. Both tables are fixed when the program is built, and no state carries over between calls.
 */
#include "params/ModelCompatibility.h"

#include <initializer_list>

namespace {
struct CompatibilityRow {
    // Compared exactly with the model a file carries. A row's own name is always accepted, so a
    // row with an empty list accepts only itself.
    const char* fileModel;
    // On-line names accepted besides fileModel itself.
    std::initializer_list<const char*> alsoAccepted;
};

// One row per file model. Older and newer spellings of the same hardware are listed so a file
// keeps working after the program renamed the model; a Plus file also fits the plain model,
// since the Plus settings are a superset.
const CompatibilityRow kRows[] = {
    {"X-510/210", {}},
    {"X-510/95", {}},
    {"X-510/150", {}},
    {"X-530/210", {}},
    {"X-530/95", {}},
    {"X-530/150", {}},
    {"RQ41", {}},
    {"RQ42", {}},
    {"RQ43", {}},
    {"RQ42A", {}},
    {"RQ43A", {}},
    {"RQ42A-E", {}},
    {"RQ43A-E", {}},
    {"RQ42A-E-I", {}},
    {"RQ43A-E-I", {}},
    {"RT-21", {}},
    {"RT-21-V", {}},
    {"RT-22", {}},
    {"RT-22-V", {}},
    {"Trivane/V-95", {"Trivane/95 V", "X-510/95"}},
    {"Trivane Plus/V-95", {"Trivane/V-95", "Trivane/95 V", "Trivane/95 V Plus", "X-510/95"}},
    {"Trivane/V-150", {"Trivane/150 V", "X-510/150"}},
    {"Trivane Plus/V-150", {"Trivane/V-150", "Trivane/150 V", "Trivane/150 V Plus", "X-510/150"}},
    {"Trivane/I-95", {"Trivane/95 I", "X-530/95"}},
    {"Trivane Plus/I-95", {"Trivane/I-95", "Trivane/95 I", "Trivane/95 I Plus", "X-530/95"}},
    {"Trivane/I-150", {"Trivane/150 I", "X-530/150"}},
    {"Trivane Plus/I-150", {"Trivane/I-150", "Trivane/150 I", "Trivane/150 I Plus", "X-530/150"}},
    {"Trivane/TTL-150", {"Trivane/150 TTL"}},
    {"Trivane Plus/TTL-150", {"Trivane/TTL-150", "Trivane/150 TTL", "Trivane/150 TTL Plus"}},
    {"Trivane/TTL-95", {"Trivane/95 TTL"}},
    {"Trivane Plus/TTL-95", {"Trivane/TTL-95", "Trivane/95 TTL", "Trivane/95 TTL Plus"}},
    {"Slimcase/V-160", {"Slimcase/160 V"}},
    {"Slimcase Plus/V-160", {"Slimcase/V-160", "Slimcase/160 V", "Slimcase/160 V Plus"}},
    {"Slimcase/V-95", {"Slimcase/95 V"}},
    {"Slimcase Plus/V-95", {"Slimcase/V-95", "Slimcase/95 V", "Slimcase/95 V Plus"}},
    {"Slimcase/I-160", {"Slimcase/160 I"}},
    {"Slimcase Plus/I-160", {"Slimcase/I-160", "Slimcase/160 I", "Slimcase/160 I Plus"}},
    {"Slimcase/I-95", {"Slimcase/95 I"}},
    {"Slimcase Plus/I-95", {"Slimcase/I-95", "Slimcase/95 I", "Slimcase/95 I Plus"}},
};

struct LegacyModel {
    const char* stored;
    const char* model;
};

// Stored text on the left, the model name returned for it on the right. The lookup stops at the
// first equal entry.
const LegacyModel kLegacyModels[] = {
    {"210", "X-510/210"},
    {"95", "X-510/95"},
    {"15010", "X-510/150"},
    {"15020", "X-511/140"},
};
} // namespace

// Only the first row whose fileModel equals the file's name decides. For example, a "Trivane
// Plus/V-95" file fits a sensor shown as "X-510/95". A "Trivane/V-95" file does not fit one shown
// as "Trivane Plus/V-95", because that name is not in the plain row's list.
bool IsModelCompatible(const QString& fileModel, const QString& onlineModel) {
    for (const CompatibilityRow& row : kRows) {
        if (fileModel != QLatin1String(row.fileModel))
            continue;
        if (onlineModel == fileModel)
            return true;
        for (const char* name : row.alsoAccepted)
            if (onlineModel == QLatin1String(name))
                return true;
        return false;
    }
    return false;
}

// "15010" gives "X-510/150"; "RQ41" comes back as given.
QString LegacyModelName(const QString& storedModel) {
    for (const LegacyModel& m : kLegacyModels)
        if (storedModel == QLatin1String(m.stored))
            return QString::fromLatin1(m.model);
    return storedModel;
}
