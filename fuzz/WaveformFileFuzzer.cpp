// Waveform data files as users hand them over: any bytes, read as the recall command reads them
// (the first byte tells the binary formats from text). A refused file is an answer, not a
// fault; an accepted one must show and draw in either unit without harm, and a binary one
// must be saved again as bytes that read back to the very same content.

#include "support/TestEnvironment.h"
#include "waveform/RecalledWaveform.h"
#include "waveform/TracePlot.h"
#include "waveform/WaveformFile.h"

#include <QByteArray>

#include <cstdlib>

namespace {
const QString kPath = QStringLiteral("/data/recalled.plot");

void CheckRecall(const WaveformFile& file, bool fahrenheit) {
    const RecalledWaveform r = RecallWaveform(file, fahrenheit);
    if (r.FileFormat != file.Format || r.Comments != file.Comments)
        abort();
    for (const WaveformTrace& trace : r.Traces)
        for (int32_t sample : trace.Samples)
            if (sample < 0 || sample > 255)
                abort();
    // And drawn as the viewer draws it: a trace of any length against its file's timing, at
    // the least and the most zoom, with and without the extended range. The other unit changes
    // only the distance scale, so one plot of every row reaches all it does.
    for (const WaveformTrace& trace : r.Traces)
        for (int zoom : {5, 100})
            for (bool extended : {false, true}) {
                if (fahrenheit && (zoom != 100 || !extended))
                    continue;
                PlotOptions o;
                o.Zoom = zoom;
                o.ExtendedRange = extended;
                o.DistanceUnit = fahrenheit ? 3 : 1;
                const TracePlot plot = PlotDataRows(trace, r.Source, o);
                for (const PlotRow& row : plot.Rows)
                    if (row.Row < 1 || row.Row > trace.SampleCount())
                        abort();
            }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    TestEnvironment::Install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString why;
    const std::optional<WaveformFile> file = ParseWaveformFile(bytes, &why);
    if (!file) {
        if (why.isEmpty())
            abort();
        return 0;
    }
    CheckRecall(*file, false);
    CheckRecall(*file, true);

    const std::optional<QByteArray> saved = WaveformFileBytes(*file, kPath, &why);
    if (file->Format == WaveformFileFormat::kText)
        return 0;
    // What was read from a binary file is saved whole, and reads back as it was.
    if (!saved)
        __builtin_trap();
    const std::optional<WaveformFile> again = ParseWaveformFile(*saved, &why);
    if (!again || !(*again == *file))
        __builtin_trap();
    return 0;
}
