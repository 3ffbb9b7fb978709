/*
 * Builds the waveform text export in one pass. It writes identity lines, then the plot comments
 * one per line and the temperature. Next comes one "name [address range] = value" line per
 * catalogue parameter the EEPROM image can answer, then the samples of each single capture, chosen
 * by the tab count. Lines are gathered as strings and encoded only at the end, so each gets the
 * same Latin-1 conversion and line end.
 */
#include "waveform/WaveformTextExport.h"

#include "base/TextFile.h"
#include "core/DisplayTables.h"
#include "params/ParameterCatalogue.h"
#include "params/ParameterErrors.h"
#include "params/Settings.h"

#include <QDir>
#include <QStringList>
#include <cmath>

namespace {
// Test and noise-measurement locations, and values that have lines of their own elsewhere.
const QStringList kLeftOut = {
    QStringLiteral("CommNoiseTestDelay"),
    QStringLiteral("CommNoiseWaitMsec"),
    QStringLiteral("CommNoiseWait10Usec"),
    QStringLiteral("IllegalSettingAddress"),
    QStringLiteral("PartNumber"),
    QStringLiteral("SelfHeatingCorrections"),
    QStringLiteral("TestGain"),
    QStringLiteral("TestTransformerVolts"),
    QStringLiteral("TestNumberCycles"),
    QStringLiteral("TestFrequencyCode"),
};

// Whole finite values print with no decimal part (25.0 gives "25"); others use up to 10
// significant digits (25.5 gives "25.5"). The 1e15 bound keeps the cast inside int64_t.
QString Plain(double value) {
    if (std::isfinite(value) && std::abs(value) < 1e15 && value == std::trunc(value))
        return QString::number(static_cast<int64_t>(value));
    return QString::number(value, 'g', 10);
}

// String values lose trailing NUL and space characters, so "AB" followed by a space and two NULs
// prints as "AB"; other types use QVariant's own text.
QString ValueText(const QVariant& value) {
    if (value.typeId() == QMetaType::QString) {
        QString text = value.toString();
        while (!text.isEmpty() && (text.back() == QChar(0) || text.back() == QLatin1Char(' ')))
            text.chop(1);
        return text;
    }
    return value.toString();
}

void AddParameters(QStringList& lines, const Settings& catalogue,
                   const std::vector<uint8_t>& image) {
    // Items are walked from 1 to Count() inclusive, so the lines follow the catalogue's order.
    for (int i = 1; i <= catalogue.Count(); ++i) {
        const Setting& s = catalogue.item(i);
        if (kLeftOut.contains(s.FirmwareName(), Qt::CaseInsensitive))
            continue;
        // A parameter that runs past the image's end is skipped before any read, so a short image
        // simply yields fewer lines.
        if (s.Address() < 0 || s.Address() + s.ByteCount() > static_cast<int>(image.size()))
            continue;
        try {
            const QVariant value = GetParameterValueFromImage(
                catalogue, s.FirmwareName(), std::span<const uint8_t>(image.data(), image.size()));
            lines << s.FirmwareName() + QStringLiteral(" [") +
                         ParameterAddressRange(s.Address(), s.ByteCount()) +
                         QStringLiteral("] = ") + ValueText(value);
        } catch (const KestaError&) {
            // A descriptor the image cannot answer has no line.
        }
    }
}

void AddSamples(QStringList& lines, const QString& heading, const WaveformTrace& trace) {
    lines << heading;
    for (int32_t sample : trace.Samples)
        lines << QString::number(sample);
}
} // namespace

QByteArray WaveformTextExportBytes(const WaveformTextExport& d, const Settings& catalogue,
                                   const QString& path) {
    QString comments = d.Comments;
    // CR LF pairs become LF so the split below breaks the comments at each line end.
    comments.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines{
        QDir::toNativeSeparators(path) + QStringLiteral(", Waveform data file for ") +
            DisplayTables::kFamilyLabel + QStringLiteral(" Sensors"),
        QStringLiteral("Values are in firmware units"),
        QStringLiteral("Model = ") + d.Model,
        QStringLiteral("SensorCode = ") + QString::number(d.SensorCode),
        QStringLiteral("FirmwareVersion = ") + QString::number(d.FWVersion),
        QStringLiteral("SoftwareVersion = ") + DisplayTables::VersionText(),
    };
    // Only the first comment line carries the label; later ones stand as lines of their own, and
    // empty comments still leave the bare label line.
    lines << (QStringLiteral("Plot Comments = ") + comments).split(QLatin1Char('\n'));
    lines << QStringLiteral("Waveform Temperature = ") + Plain(d.TemperatureValue);
    AddParameters(lines, catalogue, d.Eeprom);
    const WaveformTraces& t = d.Traces;
    // Every count other than 1 and 2, six included, writes traces 0 to 3; the combined traces are
    // not written.
    switch (d.TabCount) {
    case 1:
        AddSamples(lines, QStringLiteral("Waveform data follows:"), t[0]);
        break;
    case 2:
        AddSamples(lines, QStringLiteral("Short Ping Waveform data follows:"), t[0]);
        AddSamples(lines, QStringLiteral("Long Ping Waveform data follows:"), t[1]);
        break;
    default:
        AddSamples(lines, QStringLiteral("Short Ping, Low Gain Waveform data follows:"), t[0]);
        AddSamples(lines, QStringLiteral("Short Ping, High Gain Waveform data follows:"), t[1]);
        AddSamples(lines, QStringLiteral("Long Ping, Low Gain Waveform data follows:"), t[2]);
        AddSamples(lines, QStringLiteral("Long Ping, High Gain Waveform data follows:"), t[3]);
        break;
    }
    QByteArray out;
    // Characters above U+00FF become '?', so toLatin1 gives exactly one byte per character.
    for (const QString& line : lines) {
        QString copy = line;
        for (QChar& c : copy)
            if (c.unicode() > 0xFF)
                c = QLatin1Char('?');
        out += copy.toLatin1() + TextFile::kLineEnd;
    }
    return out;
}
