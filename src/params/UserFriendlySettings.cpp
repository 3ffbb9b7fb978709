/*
 * Turns a sensor's 256-byte EEPROM image into the text of the user-friendly settings file and
 * saves it in the Ondo folder. UserFriendlySettingsLines uses a Writer bound to the image and the
 * output list. Each labelled line reads its address and width from ParameterTable, decodes the
 * bytes and appends "label = value note". A part-number line, the eight self-heating corrections
 * and a dump of all 256 bytes follow. WriteUserFriendlySettingsFile only saves lines built
 * beforehand; it creates the folder first, because the write cannot succeed without it.
 */
#include "params/UserFriendlySettings.h"

#include "base/FixedFolders.h"
#include "base/TextFile.h"
#include "params/ParameterTable.h"
#include "params/PartNumberText.h"

namespace {
const QString kDistanceNote = QStringLiteral("(1/128\" Units)");
const QString kTemperatureNote = QStringLiteral("deg C is  -50+135*This/276.21");
const QString kIndexNote = QStringLiteral("(index)");

using ParameterTable::At;
using ParameterTable::Named;

// Reads numbers and text out of the image and appends lines to the output list. It holds
// references to both, so both must outlive it.
class Writer {
public:
    Writer(const std::array<uint8_t, 256>& image, QStringList& out) : m_image(image), m_out(out) {}

    // Little-endian sum of the bytes. The serial and part numbers keep a flag in the top bit of
    // their last byte (addresses 4 and 203) that is no part of the number. 64 bits, so a ping
    // interval or manufacturing number with the top bit set prints as stored instead of
    // overflowing.
    int64_t Value(int address, int bytes, bool isSigned) const {
        // The loop runs from the highest byte down, so the first byte is the least significant.
        // For example, bytes 0x34, 0x12 give 0x12 * 256 + 0x34 = 4660.
        int64_t sum = 0;
        for (int i = bytes - 1; i >= 0; --i) {
            const int a = address + i;
            int64_t b = m_image[a];
            // The mask applies only when address 4 or 203 falls inside the span being read,
            // whatever the field is.
            if (a == 4 || a == 203)
                b &= 0x7F;
            sum = sum * 256 + b;
        }
        // For a signed one-byte value the span is 256. A stored 0xF0 is 240, which is at least
        // 128, so it prints as 240 - 256 = -16.
        const int64_t span = int64_t{1} << (8 * bytes);
        if (isSigned && sum >= span / 2)
            sum -= span;
        return sum;
    }

    // The note always follows a space, so a line written with an empty note ends in a trailing
    // space.
    void Line(const QString& label, const QString& value, const QString& note) {
        m_out << label + QStringLiteral(" = ") + value + QLatin1Char(' ') + note;
    }

    void Number(const QString& label, int address, int bytes, const QString& note = QString(),
                bool isSigned = false) {
        Line(label, QString::number(Value(address, bytes, isSigned)), note);
    }

    // The table row supplies the address, width and signedness, so a label cannot be paired with a
    // wrong width.
    void Number(const char* label, const ParameterTable::Row& row,
                const QString& note = QString()) {
        Number(QLatin1String(label), row.address, row.width, note, row.isSigned);
    }

    // Each byte becomes one Latin-1 character. The full length is kept, with no trimming of
    // padding or stopping at a zero byte.
    QString Text(int address, int length) const {
        QString s;
        for (int i = 0; i < length; ++i)
            s += QChar(QLatin1Char(static_cast<char>(m_image[address + i])));
        return s;
    }

private:
    const std::array<uint8_t, 256>& m_image;
    QStringList& m_out;
};

// Only 210 and 150 have their own notes; every other value, including 95, gets the 800-nanosecond
// note.
QString TimerNote(int modelFreq) {
    if (modelFreq == 210)
        return QStringLiteral("(200 NanoSecond Units)");
    if (modelFreq == 150)
        return QStringLiteral("(400 NanoSecond Units)");
    return QStringLiteral("(800 NanoSecond Units)");
}

// Newer firmware keeps the short-ping blanking times in bytes 8 to 10, older firmware the extra
// capture enable times; a few 102 versions took the new meaning early.
bool BlankingTimesAt8(int sensorCode, int firmware) {
    // Example: sensor 102 on firmware 18 uses the newer meaning, while sensor 102 on firmware 19
    // does not.
    return firmware >= 60 ||
           (sensorCode == 102 && (firmware == 17 || firmware == 18 || firmware == 20));
}
} // namespace

QStringList UserFriendlySettingsLines(const std::array<uint8_t, 256>& image, int sensorCode,
                                      int firmware, int modelFreq, bool currentOutput) {
    QStringList out;
    Writer w(image, out);
    const QString t1 = TimerNote(modelFreq);
    const QString outputNote =
        currentOutput ? QStringLiteral("microamps") : QStringLiteral("millivolts");

    w.Number("Serial Number", Named("SerNum"));
    w.Number("Range Cal", Named("RangeCal"), t1);
    w.Number("Temperature Cal", Named("TemperatureCal"), QStringLiteral("(Firmware units)"));
    const bool blanking = BlankingTimesAt8(sensorCode, firmware);
    // The three bytes from LockoutSpTemp1 onward are always printed. Only their labels and unit
    // notes change with what bytes 8 to 10 mean on this sensor and firmware.
    for (int i = 0; i < 3; ++i) {
        const QString label = (blanking ? QStringLiteral("Short Ping Lockout %1")
                                        : QStringLiteral("Extra Capture Enable Time %1"))
                                  .arg(i + 1);
        w.Number(label, At("LockoutSpTemp1") + i, 1,
                 blanking ? QStringLiteral("(10 uSec units)") : QStringLiteral("(1.8 uSec units)"));
    }
    // The thresholds are single bytes at consecutive addresses.
    for (int i = 0; i < 4; ++i)
        w.Number(QStringLiteral("Short Ping Threshold %1").arg(i + 1), At("SpThresh1") + i, 1,
                 kIndexNote);
    // The times are two-byte words two addresses apart, numbered 2 to 4.
    for (int i = 0; i < 3; ++i)
        w.Number(QStringLiteral("Short Ping Threshold %1 Time").arg(i + 2),
                 At("SpThresh2Time") + 2 * i, 2, t1);
    w.Number("EnableErrors:", Named("EnableErrors"));
    w.Number("Output Cal Val", Named("OutputCalVal"), QStringLiteral("PWM units"));
    w.Number("Self Heating Adjustment Disabled", Named("SelfHeatAdjDisabled"));
    w.Number("Long Ping Lockout", Named("LockOutLp"), t1);
    for (int i = 0; i < 4; ++i)
        w.Number(QStringLiteral("Long Ping Threshold %1").arg(i + 1), At("Thresh1") + i, 1,
                 kIndexNote);
    for (int i = 0; i < 3; ++i)
        w.Number(QStringLiteral("Long Ping Threshold %1 Time").arg(i + 2),
                 At("Thresh2Time") + 2 * i, 2, t1);
    w.Number("ID Tag", Named("IDTag"));
    // The description is written raw at its table width, with no unit note.
    w.Line(QStringLiteral("User Description"),
           w.Text(At("UserDescription"), Named("UserDescription").width), QString());
    w.Number("Range 1", Named("Range1"), kDistanceNote);
    w.Number("Range 2", Named("Range2"), kDistanceNote);
    w.Number("Range 1 Output", Named("MilliVolts1"), outputNote);
    w.Number("Range 2 Output", Named("MilliVolts2"), outputNote);
    w.Number("Close Setpoint Distance", Named("CloseSetpointDist"), kDistanceNote);
    w.Number("Far Setpoint Distance", Named("FarSetpointDist"), kDistanceNote);
    w.Number("Switch Mode:", Named("SwitchMode"));
    w.Number("Lost Echo Output", Named("LostEchoMilliVolts"), outputNote);
    w.Number("Digital Outputs:", Named("DigOut"),
             QStringLiteral("bits4-0: close, no change, mid, far, no echo"));
    w.Number("Hysteresis", Named("Hysteresis"), QStringLiteral("%"));
    w.Number("Average Length", Named("AverageLen"),
             QStringLiteral("(Pts in avg. = 2^(Average Length)"));
    w.Number("Boxcar Average", Named("BoxcarAvg"));
    w.Number("No Echo Timeout", Named("NoEchoTimeout"), QStringLiteral("Samples"));
    w.Number("Software Trigger Mode", Named("SoftwareTriggerMode"));
    w.Number("Manual Temperature Compensation", Named("ManualTemperatureCompensation"));
    w.Number("Preset Temperature", Named("ManualTemperature"), kTemperatureNote);
    w.Number("User Specified Maximium Range", Named("UserSpecMaxRange"), kDistanceNote);
    w.Number("Ping Interval", Named("PingInterval"), t1);
    w.Number("Errors", Named("error1"),
             QStringLiteral("bits3-0: Peak Detect, Temperature, Brown Out, EE Replacement"));
    w.Number("4\" Minimum Enabled", Named("ECTC"));
    w.Number("Absolute Target Strength", Named("AbsoluteTargetStrength"));
    w.Number("Lockout Enable Temperature", Named("LockoutEnableTemperature"), kTemperatureNote);
    w.Number("Alternate Crossovers", Named("AlternateCrossovers"), QStringLiteral("(2 for 60\")"));
    w.Number("Manufacturing Number", Named("ManufacturingNumber"));

    // The part number is shown the way people quote it, not as the stored integer.
    const int64_t partNumber = w.Value(At("PartNumber"), Named("PartNumber").width, false);
    // PartNumberText is given the value with the top bit of byte 203 already masked by Value.
    const QString partText = PartNumberText(partNumber);
    out << QStringLiteral("Part Number = ") + partText +
               (partText == kPartNumberUnavailable ? QStringLiteral(" (invalid)") : QString());

    // The corrections are single signed bytes, so each one prints in the range -128 to 127.
    for (int i = 0; i < 8; ++i)
        w.Number(QStringLiteral("SelfHeatingCorrections(%1)").arg(i),
                 At("SelfHeatingCorrections") + i, 1, QStringLiteral("Temperature A2D Units"),
                 true);

    // After the labelled lines comes every byte again as a decimal number, so values with no label
    // can still be read from the file.
    for (int a = 0; a < 256; ++a)
        out << QStringLiteral("EEPROM [%1] = %2").arg(a).arg(image[a]);
    return out;
}

QString UserFriendlySettingsFilePath() {
    return FixedFolders::OndoFile(kUserFriendlySettingsFileName);
}

// The folder is checked first, so a missing folder that cannot be created gives its own message
// before any write is tried.
bool WriteUserFriendlySettingsFile(const QStringList& lines, QString* error) {
    if (!FixedFolders::Ensure(FixedFolders::Ondo())) {
        if (error)
            *error = QStringLiteral("The folder ") + FixedFolders::Ondo() +
                     QStringLiteral(" could not be created.");
        return false;
    }
    // Any error from the write itself reaches the caller unchanged through error.
    return TextFile::WriteLines(UserFriendlySettingsFilePath(), lines, error);
}
