// EEPROM image files as the factory hands them over: any bytes, any line ends. The input is
// written to a real file and loaded as the factory window loads it.

#include "InputFile.h"
#include "params/EepromImageFile.h"

#include <cstdlib>

namespace {

QString g_path;

// A load is all or nothing, and what it accepts is what a sensor field can hold.
void Check(const EepromImageLoad& load) {
    if (load.image.has_value() == load.error.has_value())
        abort();
    if (!load.image)
        return;
    const EepromImage& image = *load.image;
    const auto parameters = ImageParameters();
    for (size_t i = 0; i < parameters.size(); ++i) {
        const ImageParameter& p = parameters[i];
        if (p.kind == ImageValueKind::Text) {
            if (image.numbers[i])
                abort();
            continue;
        }
        if (image.numbers[i] && (*image.numbers[i] < p.minimum || *image.numbers[i] > p.maximum))
            abort();
    }
    if (image.userDescription &&
        (image.userDescription->size() > 32 || image.userDescription->contains(QLatin1Char(' '))))
        abort();
    if (image.rawBytes[40])
        abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_path = fuzzinput::InstallWithFile("image.txt");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzinput::Write(g_path, data, size);
    Check(LoadEepromImageFile(g_path));
    return 0;
}
