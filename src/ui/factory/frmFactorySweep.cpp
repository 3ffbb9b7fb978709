// The factory window's threshold sweep and raw scope capture.

#include "base/Prompter.h"
#include "base/TextFile.h"
#include "base/Wait.h"
#include "core/DisplayTables.h"
#include "core/RawEepromWrite.h"
#include "core/ScopeBlockAddress.h"
#include "core/ThresholdSweep.h"
#include "core/UserSelections.h"
#include "link/BusProtocol.h"
#include "link/SensorCommunication.h"
#include "sensor/Sensor.h"
#include "ui/factory/frmFactory.h"
#include "ui/main/frmMain.h"
#include "waveform/OnlineCapture.h"

#include <QChart>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QRadioButton>
#include <QValueAxis>

namespace {
constexpr int kMaxBlocks = 40;
constexpr int kScopeRetries = 1;

QString SweepRangeText(int32_t counts, int unit) {
    // Three places in every unit: the sweep looks for small steps.
    const double inches = counts / 128.0;
    const double factor = unit == 0 ? 2.54 : unit == 2 ? 1.0 / 12.0 : unit == 3 ? 0.0254 : 1.0;
    return DisplayTables::FormatNumber(inches * factor, QStringLiteral("##0.000"));
}

QString OnOff(bool on) {
    return on ? QStringLiteral("on") : QStringLiteral("off");
}
} // namespace

int frmFactory::ChosenEntry() const {
    for (int i = 0; i < ThresholdSweep::kEntries; ++i)
        if (opThresh[static_cast<size_t>(i)]->isChecked())
            return i;
    return 0;
}

frmFactory::SweepOrigin frmFactory::ReadSweepSettings(Sensor& s) {
    SweepOrigin now;
    now.softwareTrigger = s.SoftwareTriggerMode();
    now.averageLen = s.AverageLen();
    now.thresh = {s.Thresh1(), s.Thresh2(), s.Thresh3(), s.Thresh4()};
    return now;
}

void frmFactory::PrepareSweep(Sensor& s) {
    // Checked before every sweep: since the last one, the crowbar, an image load, the bus-wide
    // trigger buttons or a new ID tag may have put the sensor back in its own ways.
    const SweepOrigin now = ReadSweepSettings(s);
    if (!m_sweepOrigin)
        m_sweepOrigin = now;
    if (now.softwareTrigger && now.averageLen == 0 && now.thresh[1] == 0 && now.thresh[2] == 0 &&
        now.thresh[3] == 0)
        return;
    // Pings on demand, one echo each, and only the first threshold deciding.
    s.SetSoftwareTriggerMode(true);
    s.SetAverageLen(0);
    s.SetThresh2(0);
    s.SetThresh3(0);
    s.SetThresh4(0);
    s.Boot();
}

void frmFactory::MeasureEntry(Sensor& s, int entry) {
    const auto at = static_cast<size_t>(entry);
    lblRange1[at]->clear();
    m_sweepRanges[at].reset();
    s.SetThresh1(ThresholdSweep::IndexOf(entry));
    s.Boot();
    s.Ping();
    const QString text = SweepRangeText(s.Range(true), Selections().DistanceUnits);
    lblRange1[at]->setText(text);
    m_sweepRanges[at] = text;
}

void frmFactory::MeasureAll(Sensor& s) {
    for (int i = 0; i < ThresholdSweep::kEntries && !m_closeRequested; ++i)
        MeasureEntry(s, i);
}

void frmFactory::ReportSweepChanges(Sensor& s) {
    if (!m_sweepOrigin)
        return;
    const SweepOrigin& o = *m_sweepOrigin;
    // What the sensor holds now, read back: never what the sweep meant to leave.
    const SweepOrigin now = ReadSweepSettings(s);
    QStringList changed;
    changed << QStringLiteral("software trigger mode %1 (was %2)")
                   .arg(OnOff(now.softwareTrigger), OnOff(o.softwareTrigger));
    changed << QStringLiteral("AverageLen %1 (was %2)").arg(now.averageLen).arg(o.averageLen);
    for (int i = 0; i < 4; ++i)
        changed << QStringLiteral("Thresh%1 %2 (was %3)")
                       .arg(i + 1)
                       .arg(now.thresh[static_cast<size_t>(i)])
                       .arg(o.thresh[static_cast<size_t>(i)]);
    m_main.Message1(QStringLiteral("Threshold sweep on ID Tag %1 ended; the sensor keeps the "
                                   "sweep's settings: %2.")
                        .arg(m_idTag)
                        .arg(changed.join(QStringLiteral(", "))));
}

bool frmFactory::SaveSweepFile() {
    const QString path =
        ThresholdSweep::FileName(txtFilePath->text(), txtFilePath1->text(), txtFilePath2->text());
    if (path.isEmpty()) {
        Refuse({QStringLiteral("Sweep File"), QStringLiteral("Enter the file's name first.")});
        return false;
    }
    if (QFileInfo::exists(path) &&
        Prompter::Current().Ask(
            QStringLiteral("Overwrite?"), QStringLiteral("%1 exists. Replace it?").arg(path),
            Prompter::Buttons::YesNo, Prompter::Icon::Question) != Prompter::Answer::Yes) {
        Result(QStringLiteral("Not saved: %1 was kept.").arg(path));
        return false;
    }
    const QStringList lines = ThresholdSweep::FileLines(
        m_idTag, DisplayTables::DistanceUnitName(Selections().DistanceUnits), m_sweepRanges);
    QString error;
    bool readOk = false;
    if (!TextFile::WriteLines(path, lines, &error) || TextFile::ReadLines(path, &readOk) != lines ||
        !readOk) {
        const QString why =
            error.isEmpty() ? QStringLiteral("it did not read back as written") : error;
        Refuse({QStringLiteral("Sweep File"),
                QStringLiteral("The sweep could not be saved to %1: %2.").arg(path, why)});
        return false;
    }
    Result(QStringLiteral("Sweep saved as %1 (read back).").arg(path));
    if (chkAutoIncr->isChecked())
        if (const auto next = ThresholdSweep::NextNumber(txtFilePath1->text()))
            txtFilePath1->setText(*next);
    return true;
}

void frmFactory::GetScopePlot() {
    bool ok = false;
    const int blocks = txtStopAfterBlock->text().trimmed().toInt(&ok);
    if (!ok || blocks < 1 || blocks > kMaxBlocks) {
        Refuse({QStringLiteral("Data Error"),
                QStringLiteral("# data blocks must be between 1 and 40 inclusive.")});
        return;
    }
    const bool shortPing = chkShortPing->isChecked();
    const bool highGain = chkHighGain->isChecked();
    SensorJob(QStringLiteral("Get Scope Plot"), [this, blocks, shortPing, highGain](Sensor& s) {
        // The count goes to the stop-after-block address typed in the one-byte write box; a box
        // still naming a setting (the Plus marker, RangeCal...) must not have it overwritten.
        if (const auto refusal =
                CheckStopAfterBlockAddress(txtWriteEEAdr->text(), s.SensorCode(), s.FWVersion())) {
            Refuse(*refusal);
            return;
        }
        // The sensor learns the block count through the one-byte write tool, with all its checks.
        if (!WriteRaw(s, txtWriteEEAdr, txtStopAfterBlock, 1))
            return;
        m_main.Message1(LastResult());
        // A sensor asked for more blocks than its waveform has sends the whole waveform.
        int whole = 0;
        int timeoutMs = 0;
        int reading = blocks;
        if (SensorCommunication::AcousticTransfer(s.ModelFreq(), s.LowVoltage(), &whole,
                                                  &timeoutMs))
            reading = std::min(blocks, whole / BusProtocol::kWaveformBlockBytes);
        // Captured as the viewer does: with other sensors on the bus, they are silenced first.
        const std::vector<uint8_t> bytes =
            CaptureOnlineBlocks(s, m_main.App().Found().size() > 1, s.ModelFreq(), shortPing,
                                highGain, kScopeRetries, reading, [] { ProcessEventsBriefly(); });
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(bytes.size()));
        for (size_t i = 0; i < bytes.size(); ++i)
            points << QPointF(static_cast<double>(i), bytes[i]);
        m_scopeSeries->replace(points);
        if (auto* x =
                qobject_cast<QValueAxis*>(m_scopeSeries->chart()->axes(Qt::Horizontal).value(0)))
            x->setRange(0, std::max<double>(1, static_cast<double>(bytes.size())));
        lblScopeBytes->setText(
            QStringLiteral("%1 bytes (%2 blocks) from ID Tag %3, %4 ping, %5 "
                           "gain.")
                .arg(bytes.size())
                .arg(blocks)
                .arg(m_idTag)
                .arg(shortPing ? QStringLiteral("short") : QStringLiteral("long"))
                .arg(highGain ? QStringLiteral("high") : QStringLiteral("low")));
        Result(lblScopeBytes->text());
    });
}
