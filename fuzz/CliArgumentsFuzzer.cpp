// kesta-cli's command line: the arguments as the system hands them over (the input split at NUL
// bytes), parsed into a command and options, and every NAME=VALUE word put through the value
// parser for a dual-ping sensor, as `write` does. A refused argument is an answer, not a fault;
// an accepted value must be one the parameter's list or range holds.

#include "CliCommon.h"
#include "ParameterAccess.h"

#include "core/EditLimits.h"
#include "support/TestEnvironment.h"

#include <cstdlib>

namespace {
EntryContext DualPingContext() {
    EntryContext c;
    c.record = OndoModule::SetSensorDependentValues(102, 72, 1);
    c.limits = EditLimitsFor(c.record);
    return c;
}

void CheckValue(const ParameterAccess& p, const EditedParameters& v) {
    const int64_t n = ParameterAccessTable::Get(p, v);
    switch (p.shape) {
    case ParameterAccess::Shape::Choice:
        if (n < 0 || n >= p.choices.size())
            abort();
        break;
    case ParameterAccess::Shape::Index:
    case ParameterAccess::Shape::Number:
        if (n < 0 || n > p.max)
            abort();
        break;
    case ParameterAccess::Shape::Samples:
        if (n < 0 || n > 8)
            abort();
        break;
    case ParameterAccess::Shape::Entry:
        if (p.kind == EntryKind::Description && v.userDescription.size() > 32)
            abort();
        break;
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    TestEnvironment::Install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList words;
    for (const QByteArray& a : input.split('\0'))
        words << QString::fromLocal8Bit(a);
    Arguments args;
    try {
        args = ParseArguments(words);
        (void)args.Number(QStringLiteral("id"), 1, 32);
    } catch (const CliFailure& f) {
        if (f.code != kExitUsage || f.message.isEmpty())
            abort();
        return 0;
    }
    static const EntryContext context = DualPingContext();
    for (const QString& word : args.words) {
        const qsizetype eq = word.indexOf(QLatin1Char('='));
        const ParameterAccess* p = eq > 0 ? ParameterAccessTable::Find(word.left(eq)) : nullptr;
        if (!p)
            continue;
        EditedParameters values;
        const EditedParameters before = values;
        if (ParameterAccessTable::Assign(*p, word.mid(eq + 1), values, context)) {
            if (!(values == before))
                abort(); // a refused value changed something
        } else {
            CheckValue(*p, values);
        }
    }
    return 0;
}
