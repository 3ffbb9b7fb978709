// waveform: a saved waveform file, shown as the viewer recalls it, without a sensor.
#include "CliCommands.h"
#include "CliSession.h"

#include "params/ParameterCatalogue.h"
#include "waveform/PlotDataExport.h"
#include "waveform/RecalledWaveform.h"
#include "waveform/TracePlot.h"
#include "waveform/WaveformFileIO.h"
#include "waveform/WaveformLayout.h"
#include "waveform/WaveformTextExport.h"

#include <QDir>
#include <QFileInfo>

namespace {
QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// The file as the viewer recalls it; a file it cannot show ends the command with its message
// and the reason.
WaveformFile Load(const QString& path) {
    // `why` collects the reason from either the read or the parse. The parse is skipped when the
    // read fails, so both failures leave `file` empty and end in the one message below.
    QString why;
    const std::optional<QByteArray> bytes = ReadWaveformFileBytes(path, &why);
    std::optional<WaveformFile> file;
    if (bytes)
        file = ParseWaveformFile(*bytes, &why);
    if (!file)
        throw CliFailure{kExitUsage,
                         CannotInterpretMessage(Native(path), bytes.value_or(QByteArray())) +
                             QLatin1Char('\n') + why};
    return *file;
}

// What --csv asks for: a trace (the viewer's first shown one unless given) at a zoom.
struct RowsRequest {
    QString out;
    // `nullopt` means no `--trace` was given; `WriteRows` then uses the viewer's first shown
    // trace.
    std::optional<int> trace;
    PlotOptions options;
};

void WriteRows(const RowsRequest& request, const QString& path, const RecalledWaveform& r) {
    const QStringList captions = WaveformTabCaptions(r.TabCount, true, r.FileFormat);
    // The trace number is checked against this file's trace count. `--trace` was only bounded by
    // `TraceIndex::kCount` when it was read. For example, with 2 traces, `--trace 3` gives "holds
    // 2 trace(s): --trace takes 0 to 1".
    const int trace = request.trace.value_or(FirstShownTrace(r.TabCount));
    if (trace >= r.TabCount)
        throw CliFailure{kExitUsage, QStringLiteral("%1 holds %2 trace(s): --trace takes 0 to %3")
                                         .arg(Native(path))
                                         .arg(r.TabCount)
                                         .arg(r.TabCount - 1)};
    const WaveformTrace& shown = r.Traces[static_cast<size_t>(trace)];
    const TracePlot plot = PlotDataRows(shown, r.Source, request.options);
    // A trace the viewer would not chart is refused, with its caption and sample count in the
    // message.
    if (plot.Hidden)
        throw CliFailure{kExitUsage, QStringLiteral("Trace %1 (%2) of %3 has no chart: %4 samples")
                                         .arg(trace)
                                         .arg(captions.value(trace))
                                         .arg(Native(path))
                                         .arg(shown.SampleCount())};
    // Corrected points only raise the viewer's warning; the rows are still written.
    if (plot.PointsCorrected)
        Console::Err(QStringLiteral("Data Error: Index out of range correction."));
    QString error;
    if (!WritePlotDataCsv(request.out, plot, request.options.DistanceUnit, &error))
        throw CliFailure{kExitUsage,
                         QStringLiteral("Cannot write %1: %2").arg(Native(request.out), error)};
    Console::Err(QStringLiteral("%1 rows of trace %2 (%3) written to %4")
                     .arg(plot.Rows.size())
                     .arg(trace)
                     .arg(captions.value(trace), Native(request.out)));
}

// `TextExportPath` turns the chosen name into the path actually written, and that path's absolute
// native form goes into the exported bytes. A parameter catalogue is built so the export can use
// it.
void WriteText(const RecalledWaveform& r, const QString& chosen) {
    const QString path = TextExportPath(chosen);
    const WaveformTextExport data = TextExportOf(r);
    Settings catalogue;
    BuildParameterCatalogue(catalogue);
    QString error;
    if (!SaveFileBytes(
            path,
            WaveformTextExportBytes(data, catalogue, Native(QFileInfo(path).absoluteFilePath())),
            &error))
        throw CliFailure{kExitUsage,
                         QStringLiteral("Cannot write %1: %2").arg(Native(path), error)};
    Console::Err(QStringLiteral("Waveform text written to %1").arg(Native(path)));
}
} // namespace

int CliCommands::Waveform(const Arguments& args) {
    if (args.words.size() != 1)
        throw CliFailure{kExitUsage, QStringLiteral("waveform takes one FILE (see kesta-cli "
                                                    "waveform --help)")};
    // `--port` and `--device` are refused outright, since this command never touches the link.
    if (args.values.contains(QStringLiteral("port")) ||
        args.values.contains(QStringLiteral("device")))
        throw CliFailure{kExitUsage, QStringLiteral("waveform reads a file and opens no port")};
    const std::optional<QString> csv = args.Value(QStringLiteral("csv"));
    const std::optional<QString> text = args.Value(QStringLiteral("text"));
    if (!csv && !text)
        throw CliFailure{kExitUsage, QStringLiteral("waveform writes --csv OUT or --text OUT.txt")};
    // The plot options have no meaning for the text export, so they are refused without `--csv`.
    if (!csv &&
        (args.values.contains(QStringLiteral("trace")) ||
         args.values.contains(QStringLiteral("zoom")) || args.Flag(QStringLiteral("extended"))))
        throw CliFailure{kExitUsage,
                         QStringLiteral("--trace, --zoom and --extended go with --csv")};
    // The window's units (or --units, --temperature); the session never opens its port here.
    const CliSession session(args);
    RowsRequest rows;
    if (csv) {
        rows.out = *csv;
        // The trace is bounded by the largest possible count here. `WriteRows` then checks it
        // against the loaded file.
        rows.trace = args.Number(QStringLiteral("trace"), 0, TraceIndex::kCount - 1);
        // A zoom outside `kZoomMin` to `kZoomMax` is handled by `args.Number`; a missing one
        // becomes `kZoomDefault`.
        rows.options.Zoom =
            args.Number(QStringLiteral("zoom"), kZoomMin, kZoomMax).value_or(kZoomDefault);
        rows.options.ExtendedRange = args.Flag(QStringLiteral("extended"));
        rows.options.DistanceUnit = session.DistanceUnit();
    }
    const bool fahrenheit = session.Fahrenheit();
    const QString path = args.words.first();
    // The file is loaded and recalled once, in the chosen temperature unit, for both outputs. CSV
    // is written first, so a CSV failure leaves the text export unwritten.
    const RecalledWaveform recalled = RecallWaveform(Load(path), fahrenheit);
    if (csv)
        WriteRows(rows, path, recalled);
    if (text)
        WriteText(recalled, *text);
    return kExitOk;
}
