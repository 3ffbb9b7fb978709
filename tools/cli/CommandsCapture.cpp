// capture: waveforms from a sensor, as the plot rows the viewer draws and as the viewer's files.
#include "CliCommands.h"
#include "CliSession.h"

#include "base/KestaError.h"
#include "core/DisplayTables.h"
#include "core/ModelControls.h"
#include "core/SensorProgrammer.h"
#include "core/ShownSensitivity.h"
#include "params/ParameterCatalogue.h"
#include "sensitivity/SchemeTable.h"
#include "sensitivity/SensitivityModule.h"
#include "sensor/Sensor.h"
#include "waveform/CaptureFile.h"
#include "waveform/CaptureRules.h"
#include "waveform/GainCombining.h"
#include "waveform/OnlineCapture.h"
#include "waveform/PlotDataExport.h"
#include "waveform/TracePlot.h"
#include "waveform/WaveformFileIO.h"
#include "waveform/WaveformLayout.h"
#include "waveform/WaveformWindowFields.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <functional>

namespace {
constexpr int32_t kCaptureRetries = 2;
// This is the first line of every data-file failure, and the reason follows on the next line.
const QString kNotSaved = QStringLiteral("Data could not be saved.");

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// The main window's values for a text data file, as it shows them for this sensor: its
// parameters read afresh, and the read-outs of the status frame the capture began with.
WaveformTextFields WindowFieldsOf(Sensor& s, const CliSession& session, const CaptureSettings& v) {
    // The sensor's parameters are read over the bus on each call, together with the applicable
    // sensitivity schemes, to name the sensitivity the window would show.
    const SensorDependentValues record = CliSession::RecordOf(s);
    const ModelControls controls = ModelControlsFor(record);
    const EditedParameters held = ReadSensorParameters(s, controls);
    const EntryContext context = session.Context(record);
    SensitivitySchemes master;
    BuildSensitivitySchemes(master);
    const SensitivitySchemes applicable =
        BuildApplicableSchemes(master, record.Model, record.FWVersion, record.PlusEnabled);

    WaveformWindowReadings r;
    r.serialNumber = QString::number(s.SerNum());
    r.model = s.Model();
    // Temperature and range come from the status frame in the capture settings and are not read
    // again. Without a detected target the range is "No Echo" and has no units.
    r.temperature = DisplayTables::TemperatureText(static_cast<int32_t>(v.source.TemperatureValue),
                                                   record.LowVoltage, context.fahrenheit);
    if (v.targetDetected) {
        r.range = DisplayTables::DistanceText(v.range, context.distanceUnit);
        r.rangeUnits = DisplayTables::DistanceUnitName(context.distanceUnit);
    } else {
        r.range = QStringLiteral("No Echo");
    }
    r.sensitivity = ShownSensitivityName(applicable, SchemeOfParameters(held, controls), controls);
    r.calVal10V = s.CalVal10V();
    r.lockOutLp = s.LockOutLp();
    r.enableErrors = s.EnableErrors();
    r.errors = s.Errors();
    return WaveformWindowFields(held, context, r);
}

// A file to write once everything the command makes is ready, so that a refusal leaves none.
struct Output {
    // Writes the file and reports why it failed through the pointer. A false return makes WriteAll
    // end the command.
    std::function<bool(QString* error)> write;
    QString failure; // put before why the write failed
    // Printed on stderr once the write has succeeded.
    QString done;
};

// The outputs are written in list order, and the first failure ends the command with kExitUsage.
// Files written before it stay, and the ones after it are not written.
void WriteAll(const QList<Output>& outputs) {
    for (const Output& o : outputs) {
        QString error;
        if (!o.write(&error))
            throw CliFailure{kExitUsage, o.failure + error};
        Console::Err(o.done);
    }
}

Output FileOutput(const QString& path, const QByteArray& bytes, const QString& failure,
                  const QString& done) {
    // The path and bytes are captured by value, so the write can run after the caller's locals are
    // gone.
    return {[path, bytes](QString* error) { return SaveFileBytes(path, bytes, error); }, failure,
            done};
}

// The viewer's Save Data of the capture, under the name it would give the file.
Output DataFileOutput(CliSession& session, Sensor& s, const CaptureSettings& settings,
                      const ShownCapture& shown, const QString& chosen) {
    // The chosen name becomes the file name the viewer would give. Its absolute native form is
    // passed to WaveformFileBytes.
    const QString path = DataFilePath(chosen);
    QString why;
    // The lambda holds references to session and settings, so it must not outlive this call.
    const WindowFieldsSource fields = [&session, &settings](Sensor& sensor) {
        return WindowFieldsOf(sensor, session, settings);
    };
    // No file, or bytes that cannot be made from it, means that what the sensor sent cannot be
    // stored. The command ends with kExitSensor before any file is written.
    const std::optional<WaveformFile> file =
        session.Guard([&] { return CaptureWaveformFile(s, shown, fields, &why); });
    std::optional<QByteArray> bytes;
    if (file)
        bytes = WaveformFileBytes(*file, Native(QFileInfo(path).absoluteFilePath()), &why);
    // Refused before the capture when the format is the reason; here it is what the sensor sent.
    if (!bytes)
        throw CliFailure{kExitSensor, kNotSaved + QLatin1Char('\n') + why};
    // The trace count is shown as "1 trace" or, for example, "4 traces".
    const qsizetype traces = file->Traces.size();
    return FileOutput(
        path, *bytes, kNotSaved + QLatin1Char('\n'),
        QStringLiteral("Waveform data of ID Tag %1 (format %2, %3) saved to %4")
            .arg(settings.idTag)
            .arg(file->Format)
            .arg(traces == 1 ? QStringLiteral("1 trace") : QStringLiteral("%1 traces").arg(traces))
            .arg(Native(path)));
}

// The viewer's Save Data as Text of the capture.
Output TextExportOutput(CliSession& session, Sensor& s, const CaptureSettings& settings,
                        const ShownCapture& shown, const QString& chosen) {
    const QString path = TextExportPath(chosen);
    // The text export is built from the same shown capture, with a parameter catalogue built fresh
    // for WaveformTextExportBytes.
    const WaveformTextExport data = session.Guard([&] { return CaptureTextExport(s, shown); });
    Settings catalogue;
    BuildParameterCatalogue(catalogue);
    return FileOutput(
        path, WaveformTextExportBytes(data, catalogue, Native(QFileInfo(path).absoluteFilePath())),
        QStringLiteral("Cannot write %1: ").arg(Native(path)),
        QStringLiteral("Waveform text of ID Tag %1 written to %2")
            .arg(settings.idTag)
            .arg(Native(path)));
}
} // namespace

int CliCommands::Capture(const Arguments& args) {
    const bool shortPing = args.Flag(QStringLiteral("short"));
    const bool highGain = args.Flag(QStringLiteral("high-gain"));
    const std::optional<QString> csv = args.Value(QStringLiteral("csv"));
    const std::optional<QString> out = args.Value(QStringLiteral("out"));
    const std::optional<QString> text = args.Value(QStringLiteral("text"));
    // Files keep every trace of the layout; the rows are then one trace's, picked as without
    // files, and go to a file of their own only.
    const bool saves = out || text;
    // With files every trace of the layout is taken, so --short and --high-gain only choose which
    // rows are written, and those rows go only to --csv. Without --csv these options would pick
    // nothing, so they are refused before the port is opened.
    if (saves && (shortPing || highGain) && !csv)
        throw CliFailure{kExitUsage, QStringLiteral("With --out or --text, --short and --high-gain "
                                                    "pick the trace --csv writes: give --csv")};
    CliSession session(args);
    session.Open();
    std::shared_ptr<Sensor> sensor = session.Target();
    Sensor& s = *sensor;
    const CaptureSettings settings = session.Guard([&s] { return ReadCaptureSettings(s); });
    // The tab count decides which traces exist: below 2 there is no short-ping trace and below 6
    // no high-gain one. A count of 2 allows --short but not --high-gain.
    const int tabs = WaveformTabCount(settings.source.SensorCode, settings.source.FWVersion, 0);
    if (shortPing && tabs < 2)
        throw CliFailure{kExitUsage, QStringLiteral("The sensor with ID Tag %1 (%2, firmware %3) "
                                                    "sends no short-ping waveform")
                                         .arg(settings.idTag)
                                         .arg(settings.model)
                                         .arg(settings.source.FWVersion)};
    if (highGain && tabs < 6)
        throw CliFailure{kExitUsage, QStringLiteral("The sensor with ID Tag %1 (%2, firmware %3) "
                                                    "sends no high-gain waveform")
                                         .arg(settings.idTag)
                                         .arg(settings.model)
                                         .arg(settings.source.FWVersion)};
    // Known before the sensor is disturbed for nothing.
    if (out)
        if (const std::optional<QString> refusal = DataFileRefusal(settings.source))
            throw CliFailure{kExitUsage, kNotSaved + QLatin1Char('\n') + *refusal};

    const std::vector<TraceCapture> layout = CapturesForLayout(tabs);
    TraceCapture picked;
    // The rows come from the layout entry whose short-ping and high-gain flags match the options.
    // When several entries match, the last one wins.
    for (const TraceCapture& c : layout)
        if (c.ShortPing == shortPing && c.HighGain == highGain)
            picked = c;
    // The viewer's refresh takes every trace of the layout; rows alone need one.
    const std::vector<TraceCapture> captures = saves ? layout : std::vector<TraceCapture>{picked};
    // The tool cannot know who else is on the bus: it silences them as the viewer does when
    // there are others.
    const WaveformTraces traces = session.Guard(
        [&] { return CaptureTraces(s, settings, tabs, captures, true, kCaptureRetries); });
    // When RestartsAfterCapture holds for this model and firmware, the sensor is booted before its
    // record is read again for the units.
    if (RestartsAfterCapture(settings.model, settings.source.FWVersion))
        session.Guard([&s] { s.Boot(); });

    const EntryContext context =
        session.Context(session.Guard([&s] { return CliSession::RecordOf(s); }));
    // The traces are indexed by the picked entry's Trace, so the rows come from that trace even
    // when the whole layout was captured.
    const WaveformTrace& rowsTrace = traces[static_cast<size_t>(picked.Trace)];
    PlotOptions options;
    options.DistanceUnit = context.distanceUnit;
    const TracePlot plot = PlotDataRows(rowsTrace, settings.source, options);
    const QString rowsName =
        QStringLiteral("the %1 %2-gain waveform of ID Tag %3")
            .arg(shortPing ? QStringLiteral("short-ping") : QStringLiteral("long-ping"))
            .arg(highGain ? QStringLiteral("high") : QStringLiteral("low"))
            .arg(settings.idTag);
    // Too few samples matters only when rows are wanted, either for --csv or for stdout. A capture
    // saved only with --out or --text goes on.
    if (plot.Hidden && (csv || !saves))
        throw CliFailure{kExitSensor, QStringLiteral("The waveform of ID Tag %1 came with %2 "
                                                     "samples: too few to draw")
                                          .arg(settings.idTag)
                                          .arg(rowsTrace.SampleCount())};
    // With no file option the rows go raw to stdout as CRLF-ended lines, the last one included.
    // The output is flushed before the exit.
    if (!saves && !csv) {
        const QByteArray rows =
            PlotDataCsvLines(plot, context.distanceUnit).join(QStringLiteral("\r\n")).toUtf8() +
            "\r\n";
        std::fwrite(rows.constData(), 1, static_cast<size_t>(rows.size()), stdout);
        std::fflush(stdout);
        return kExitOk;
    }

    QList<Output> outputs;
    // This is the capture as the viewer would show it, starting with the first shown trace for
    // this tab count. Both file outputs are built from it.
    ShownCapture shown;
    shown.Source = settings.source;
    shown.Model = settings.model;
    shown.TabCount = tabs;
    shown.ShownTrace = FirstShownTrace(tabs);
    shown.Traces = traces;
    // Each output is built here, which may read the sensor again, but WriteAll writes them all
    // only later. A refusal while building any of them leaves no file behind.
    if (out)
        outputs << DataFileOutput(session, s, settings, shown, *out);
    if (text)
        outputs << TextExportOutput(session, s, settings, shown, *text);
    if (csv) {
        const int unit = context.distanceUnit;
        const QString path = *csv;
        outputs << Output{
            [path, plot, unit](QString* error) {
                return WritePlotDataCsv(path, plot, unit, error);
            },
            QStringLiteral("Cannot write %1: ").arg(Native(path)),
            QStringLiteral("%1 rows of %2 written to %3%4")
                .arg(plot.Rows.size())
                .arg(rowsName, Native(path))
                .arg(saves ? QStringLiteral(" (trace %1 of the layout)").arg(picked.Trace)
                           : QString())};
    }
    // Files are written in order: the data file, then the text export, then the CSV.
    WriteAll(outputs);
    return kExitOk;
}
