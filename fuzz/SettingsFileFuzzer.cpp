// Settings files as users hand them over: either layout, any bytes, any line ends. The input is
// written to a real file and read back as the Recall Settings command reads it.

#include "InputFile.h"
#include "params/SettingsFileReader.h"

#include <cstdlib>

namespace {

QString g_path;

// What a recall hands to the window: recallable addresses in the current layout, and never a
// value the reader itself marks unreadable there.
void Check(const SettingsRecall& r) {
    if (r.error) {
        if (!r.settings.isEmpty())
            abort();
        return;
    }
    for (const RecalledSetting& s : r.settings) {
        if (r.format == SettingsFileFormat::Format1 &&
            (!IsRecallableAddress(s.address) || s.value.Missing()))
            abort();
        if (s.value.isText != (s.address == SettingsAddress::kUserDescription))
            abort();
    }
}

// Most files stop at the model check; a sensor of the file's own model gets past it, so the
// values behind it are read as well.
void Recall(SettingsRecall (*reader)(const QString&, const QString&)) {
    const SettingsRecall first = reader(g_path, QStringLiteral("RQ42A"));
    Check(first);
    if (first.error && !first.fileModel.isEmpty())
        Check(reader(g_path, first.fileModel));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_path = fuzzinput::InstallWithFile("recall.txt");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzinput::Write(g_path, data, size);
    Recall(&RecallSettingsFile);
    Recall(&RecallSettingsFormat1);
    return 0;
}
