// capture: one waveform from a sensor, as the plot rows the viewer draws.
#include "CliCommands.h"
#include "CliSession.h"

#include "waveform/CaptureRules.h"
#include "waveform/OnlineCapture.h"
#include "waveform/PlotDataExport.h"
#include "waveform/TracePlot.h"
#include "waveform/WaveformLayout.h"

#include <QDir>
#include <cstdio>

namespace {
constexpr int32_t kCaptureRetries = 2;
} // namespace

int CliCommands::Capture(const Arguments& args) {
    const bool shortPing = args.Flag(QStringLiteral("short"));
    const bool highGain = args.Flag(QStringLiteral("high-gain"));
    CliSession session(args);
    session.Open();
    std::shared_ptr<Sensor> sensor = session.Target();
    Sensor& s = *sensor;
    const CaptureSettings settings = session.Guard([&s] { return ReadCaptureSettings(s); });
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
    // The tool cannot know who else is on the bus: it silences them as the viewer does when
    // there are others.
    const std::vector<uint8_t> bytes = session.Guard([&] {
        return CaptureOnline(s, true, settings.source.ModelFreq, shortPing, highGain,
                             kCaptureRetries);
    });
    WaveformTrace trace;
    trace.Samples.assign(bytes.begin(), bytes.end());
    SetUpCapturedTrace(trace, settings, shortPing, tabs);
    if (RestartsAfterCapture(settings.model, settings.source.FWVersion))
        session.Guard([&s] { s.Boot(); });

    const EntryContext context = session.Context(CliSession::RecordOf(s));
    PlotOptions options;
    options.DistanceUnit = context.distanceUnit;
    const TracePlot plot = PlotDataRows(trace, settings.source, options);
    if (plot.Hidden)
        throw CliFailure{kExitSensor, QStringLiteral("The waveform of ID Tag %1 came with %2 "
                                                     "samples: too few to draw")
                                          .arg(settings.idTag)
                                          .arg(trace.SampleCount())};
    const std::optional<QString> csv = args.Value(QStringLiteral("csv"));
    if (!csv) {
        const QByteArray text =
            PlotDataCsvLines(plot, context.distanceUnit).join(QStringLiteral("\r\n")).toUtf8() +
            "\r\n";
        std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
        std::fflush(stdout);
        return kExitOk;
    }
    QString error;
    if (!WritePlotDataCsv(*csv, plot, context.distanceUnit, &error))
        throw CliFailure{kExitUsage, QStringLiteral("Cannot write %1: %2").arg(*csv, error)};
    Console::Err(QStringLiteral("%1 rows of the %2 %3-gain waveform of ID Tag %4 written to %5")
                     .arg(plot.Rows.size())
                     .arg(shortPing ? QStringLiteral("short-ping") : QStringLiteral("long-ping"))
                     .arg(highGain ? QStringLiteral("high") : QStringLiteral("low"))
                     .arg(settings.idTag)
                     .arg(QDir::toNativeSeparators(*csv)));
    return kExitOk;
}
