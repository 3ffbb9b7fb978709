// Programming the edited parameters into the sensor, and checking what it holds afterwards.
#include "core/SensorProgrammer.h"

#include "base/DiagnosticLog.h"
#include "core/FieldRanges.h"
#include "sensor/Sensor.h"

// For example "Thresh1 did not take: wrote 5, sensor holds 4".
QString ParameterMismatch::Message() const {
    return name + QStringLiteral(" did not take: wrote ") + wrote +
           QStringLiteral(", sensor holds ") + holds;
}

// Writes the values through the sensor's setters in a fixed order, skipping each group the model's
// controls do not have, and then restarts the sensor. No range check happens here;
// ProgramSensorParameters does that before calling.
void WriteAllSensorParameters(Sensor& s, const EditedParameters& v, const ModelControls& c) {
    LogDiagnostic(QStringLiteral("frmMain.WriteAllSensorParameters - start"));
    if (c.analogOrSwitchOutput) {
        s.SetRange1(v.range1);
        s.SetRange2(v.range2);
        s.SetCloseSetpointDist(v.closeSetpoint);
        s.SetFarSetpointDist(v.farSetpoint);
        s.SetUserSpecMaxRange(v.userSpecMaxRange);
        s.SetSwitchMode(v.switchMode);
    }
    s.SetmV_or_uA1(v.output1);
    s.SetmV_or_uA2(v.output2);
    s.SetLostEchomV_or_uA(v.noEchoOutput);
    // DigOuts is written as one byte after the outputs it selects between.
    s.SetDigOuts(v.digOuts);
    s.SetHysteresis(v.hysteresis);

    s.SetSoftwareTriggerMode(v.softwareTriggerMode);
    s.SetBoxcarAvg(v.boxcarAvg);
    s.SetAverageLen(v.averageLen);
    s.SetNoEchoTimeout(v.noEchoTimeout);
    // The trigger mode goes out once more after averaging and time-out: the firmware's
    // programming order has it twice, and we keep that order.
    s.SetSoftwareTriggerMode(v.softwareTriggerMode);
    s.SetPingInterval(v.pingInterval);
    s.SetManualTemperatureCompensation(v.manualTemperatureCompensation);
    s.SetManualTemperature(v.manualTemperature);
    s.SetUserDescription(v.userDescription);
    s.SetSelfHeatAdjDisabled(v.selfHeatAdjDisabled);

    s.SetThresh1(v.thresh[0]);
    s.SetThresh2(v.thresh[1]);
    s.SetThresh3(v.thresh[2]);
    s.SetThresh4(v.thresh[3]);
    s.SetThresh2Time(v.threshTime[0]);
    s.SetThresh3Time(v.threshTime[1]);
    s.SetThresh4Time(v.threshTime[2]);
    // The long-ping gain switch and lockout are written only for models that show those controls,
    // matching the reads in CheckSensorHolds and ReadSensorParameters.
    if (c.longPingGain) {
        s.SetGainSwitchUsecLp(v.gainSwitchUsecLp);
        s.SetLockOutLp(v.lockOutLp);
    }

    // Bytes 8 to 10 mean something else to single-ping firmware; leave them alone there.
    if (c.shortPing) {
        s.SetSpThresh1(v.spThresh[0]);
        s.SetSpThresh2(v.spThresh[1]);
        s.SetSpThresh3(v.spThresh[2]);
        s.SetSpThresh4(v.spThresh[3]);
        s.SetSpThresh2Time(v.spThreshTime[0]);
        s.SetSpThresh3Time(v.spThreshTime[1]);
        s.SetSpThresh4Time(v.spThreshTime[2]);
        s.SetGainSwitchUsecSp(v.gainSwitchUsecSp);
        s.SetAlternateCrossovers(v.alternateCrossovers);
        s.SetLockoutSpTemp1(v.lockoutSpTemp[0]);
        s.SetLockoutSpTemp2(v.lockoutSpTemp[1]);
        s.SetLockoutSpTemp3(v.lockoutSpTemp[2]);
    }

    if (c.transmitPower)
        s.SetXmit10V(v.xmit10V);
    if (c.masterSlave)
        s.SetMasterSlave(v.masterSlave);
    if (c.ledOperation)
        s.SetLedOperation(v.ledOperation);
    if (c.closeTargetCheck)
        s.SetEnhancedCloseTargetCheck(v.enhancedCloseTargetCheck);

    // The restart comes after every write; CheckSensorHolds reads the values back after it.
    s.Boot();
    LogDiagnostic(QStringLiteral("frmMain.WriteAllSensorParameters - end"));
}

namespace {
// Collects the differences between what was written and what the sensor holds.
class Comparison {
public:
    // Values are compared as 64-bit numbers, and each difference is kept with its decimal text.
    void Number(const char* name, int64_t wrote, int64_t holds) {
        if (wrote != holds)
            m_found << ParameterMismatch{QLatin1String(name), QString::number(wrote),
                                         QString::number(holds)};
    }
    // Flags are shown as True or False in the mismatch message.
    void Flag(const char* name, bool wrote, bool holds) {
        const auto text = [](bool b) {
            return b ? QStringLiteral("True") : QStringLiteral("False");
        };
        if (wrote != holds)
            m_found << ParameterMismatch{QLatin1String(name), text(wrote), text(holds)};
    }
    // Quotes make leading or trailing blanks visible in the message.
    void Text(const char* name, const QString& wrote, const QString& holds) {
        if (wrote != holds)
            m_found << ParameterMismatch{QLatin1String(name),
                                         QLatin1Char('"') + wrote + QLatin1Char('"'),
                                         QLatin1Char('"') + holds + QLatin1Char('"')};
    }
    QList<ParameterMismatch> Found() const { return m_found; }

private:
    QList<ParameterMismatch> m_found;
};

// What the sensor returns for a description it was given: 32 characters at most, trailing
// blanks gone.
QString StoredDescription(const QString& text) {
    // A 40-character description is cut to its first 32, and "Tank A   " becomes "Tank A".
    QString t = text.left(32);
    while (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    return t;
}
} // namespace

// Applies the same gates as WriteAllSensorParameters, so fields that were never written are never
// compared. Mismatches are listed in the order the checks run.
QList<ParameterMismatch> CheckSensorHolds(Sensor& s, const EditedParameters& v,
                                          const ModelControls& c) {
    LogDiagnostic(QStringLiteral("frmMain.CheckSensorHolds - start"));
    Comparison k;
    if (c.analogOrSwitchOutput) {
        k.Number("Range1", v.range1, s.Range1());
        k.Number("Range2", v.range2, s.Range2());
        k.Number("CloseSetpointDist", v.closeSetpoint, s.CloseSetpointDist());
        k.Number("FarSetpointDist", v.farSetpoint, s.FarSetpointDist());
        k.Number("UserSpecMaxRange", v.userSpecMaxRange, s.UserSpecMaxRange());
        k.Flag("SwitchMode", v.switchMode, s.SwitchMode());
    }
    k.Number("mV_or_uA1", v.output1, s.mV_or_uA1());
    k.Number("mV_or_uA2", v.output2, s.mV_or_uA2());
    k.Number("LostEchomV_or_uA", v.noEchoOutput, s.LostEchomV_or_uA());
    // Masking with 31 keeps bits 0 to 4, the five bits DigitalOutputsOf puts together, so higher
    // bits in the edited byte do not count as a mismatch.
    k.Number("DigOuts", v.digOuts & 31, DigitalOutputsOf(s));
    k.Number("Hysteresis", v.hysteresis, s.Hysteresis());
    k.Flag("SoftwareTriggerMode", v.softwareTriggerMode, s.SoftwareTriggerMode());
    k.Flag("BoxcarAvg", v.boxcarAvg, s.BoxcarAvg());
    k.Number("AverageLen", v.averageLen, s.AverageLen());
    k.Number("NoEchoTimeout", v.noEchoTimeout, s.NoEchoTimeout());
    k.Number("PingInterval", v.pingInterval, s.PingInterval());
    k.Flag("ManualTemperatureCompensation", v.manualTemperatureCompensation,
           s.ManualTemperatureCompensation());
    k.Number("ManualTemperature", v.manualTemperature, s.ManualTemperature());
    // The edited text is compared in the form the sensor stores, so a long or blank-padded
    // description is not reported.
    k.Text("UserDescription", StoredDescription(v.userDescription), s.UserDescription());
    k.Number("SelfHeatAdjDisabled", v.selfHeatAdjDisabled, s.SelfHeatAdjDisabled());
    k.Number("Thresh1", v.thresh[0], s.Thresh1());
    k.Number("Thresh2", v.thresh[1], s.Thresh2());
    k.Number("Thresh3", v.thresh[2], s.Thresh3());
    k.Number("Thresh4", v.thresh[3], s.Thresh4());
    k.Number("Thresh2Time", v.threshTime[0], s.Thresh2Time());
    k.Number("Thresh3Time", v.threshTime[1], s.Thresh3Time());
    k.Number("Thresh4Time", v.threshTime[2], s.Thresh4Time());
    if (c.longPingGain) {
        k.Number("GainSwitchUsecLp", v.gainSwitchUsecLp, s.GainSwitchUsecLp());
        k.Number("LockOutLp", v.lockOutLp, s.LockOutLp());
    }
    if (c.shortPing) {
        k.Number("SpThresh1", v.spThresh[0], s.SpThresh1());
        k.Number("SpThresh2", v.spThresh[1], s.SpThresh2());
        k.Number("SpThresh3", v.spThresh[2], s.SpThresh3());
        k.Number("SpThresh4", v.spThresh[3], s.SpThresh4());
        k.Number("SpThresh2Time", v.spThreshTime[0], s.SpThresh2Time());
        k.Number("SpThresh3Time", v.spThreshTime[1], s.SpThresh3Time());
        k.Number("SpThresh4Time", v.spThreshTime[2], s.SpThresh4Time());
        k.Number("GainSwitchUsecSp", v.gainSwitchUsecSp, s.GainSwitchUsecSp());
        k.Number("AlternateCrossovers", v.alternateCrossovers, s.AlternateCrossovers());
        k.Number("LockoutSpTemp1", v.lockoutSpTemp[0], s.LockoutSpTemp1());
        k.Number("LockoutSpTemp2", v.lockoutSpTemp[1], s.LockoutSpTemp2());
        k.Number("LockoutSpTemp3", v.lockoutSpTemp[2], s.LockoutSpTemp3());
    }
    if (c.transmitPower)
        k.Number("Xmit10V", v.xmit10V & 1, s.Xmit10V());
    if (c.masterSlave)
        k.Number("MasterSlave", v.masterSlave, s.MasterSlave());
    if (c.ledOperation)
        k.Number("LedOperation", v.ledOperation, s.LedOperation());
    if (c.closeTargetCheck)
        k.Flag("EnhancedCloseTargetCheck", v.enhancedCloseTargetCheck,
               s.EnhancedCloseTargetCheck());
    LogDiagnostic(QStringLiteral("frmMain.CheckSensorHolds - end"));
    return k.Found();
}

// Bits: 1 no echo, 2 far, 4 mid, 8 NoChange, 16 close; far and close together give 18.
int32_t DigitalOutputsOf(Sensor& s) {
    return (s.NoEchoDigOut() ? 1 : 0) | (s.FarDigOut() ? 2 : 0) | (s.MidDigOut() ? 4 : 0) |
           (s.NoChange() ? 8 : 0) | (s.CloseDigOut() ? 16 : 0);
}

// Fields of groups the model lacks keep EditedParameters' defaults.
EditedParameters ReadSensorParameters(Sensor& s, const ModelControls& c) {
    EditedParameters v;
    if (c.analogOrSwitchOutput) {
        v.range1 = s.Range1();
        v.range2 = s.Range2();
        v.closeSetpoint = s.CloseSetpointDist();
        v.farSetpoint = s.FarSetpointDist();
        v.userSpecMaxRange = s.UserSpecMaxRange();
        v.switchMode = s.SwitchMode();
    }
    v.output1 = s.mV_or_uA1();
    v.output2 = s.mV_or_uA2();
    v.noEchoOutput = s.LostEchomV_or_uA();
    v.digOuts = DigitalOutputsOf(s);
    v.hysteresis = s.Hysteresis();
    v.softwareTriggerMode = s.SoftwareTriggerMode();
    v.boxcarAvg = s.BoxcarAvg();
    v.averageLen = s.AverageLen();
    v.noEchoTimeout = s.NoEchoTimeout();
    v.pingInterval = s.PingInterval();
    v.manualTemperatureCompensation = s.ManualTemperatureCompensation();
    v.manualTemperature = s.ManualTemperature();
    v.userDescription = s.UserDescription();
    // The window's box is ticked for 0 and writes 0 or 1 back.
    v.selfHeatAdjDisabled = s.SelfHeatAdjDisabled() == 0 ? 0 : 1;
    // The three time getters start at Thresh2Time, so slot 0 of threshTime is Thresh2Time.
    v.thresh = {s.Thresh1(), s.Thresh2(), s.Thresh3(), s.Thresh4()};
    v.threshTime = {s.Thresh2Time(), s.Thresh3Time(), s.Thresh4Time()};
    if (c.longPingGain) {
        v.gainSwitchUsecLp = s.GainSwitchUsecLp();
        v.lockOutLp = s.LockOutLp();
    }
    if (c.shortPing) {
        v.spThresh = {s.SpThresh1(), s.SpThresh2(), s.SpThresh3(), s.SpThresh4()};
        v.spThreshTime = {s.SpThresh2Time(), s.SpThresh3Time(), s.SpThresh4Time()};
        v.gainSwitchUsecSp = s.GainSwitchUsecSp();
        v.alternateCrossovers = s.AlternateCrossovers();
        v.lockoutSpTemp = {s.LockoutSpTemp1(), s.LockoutSpTemp2(), s.LockoutSpTemp3()};
    }
    if (c.transmitPower)
        v.xmit10V = s.Xmit10V();
    if (c.masterSlave)
        v.masterSlave = s.MasterSlave();
    if (c.ledOperation)
        v.ledOperation = s.LedOperation();
    if (c.closeTargetCheck)
        v.enhancedCloseTargetCheck = s.EnhancedCloseTargetCheck();
    return v;
}

ProgrammingResult ProgramSensorParameters(Sensor& s, const EditedParameters& values,
                                          const ModelControls& controls,
                                          const std::function<void(const QString&)>& progress) {
    ProgrammingResult result;
    // Any out-of-range value stops the run before a frame is sent; the result then has refusals
    // and no mismatches.
    result.refused = FieldRanges::OutOfRange(values, controls);
    if (!result.refused.isEmpty())
        return result;
    // The progress callback may be empty, and then nothing is reported.
    const auto say = [&progress](const char* text) {
        if (progress)
            progress(QLatin1String(text));
    };
    say("Sending Data to Sensor");
    WriteAllSensorParameters(s, values, controls);
    say("Reading Data from Sensor");
    // The sensor does not confirm writes; only what it holds after the restart counts.
    result.mismatches = CheckSensorHolds(s, values, controls);
    return result;
}
