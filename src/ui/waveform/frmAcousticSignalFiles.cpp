// The acoustic signal window's waveform files: saving a capture in the format its sensor calls
// for, the text export, and recalling a file of any format without a sensor.
#include "base/KestaError.h"
#include "base/Prompter.h"
#include "core/AppState.h"
#include "core/DisplayTables.h"
#include "core/UserSelections.h"
#include "params/ParameterCatalogue.h"
#include "params/Settings.h"
#include "ui/waveform/AcousticSignalHost.h"
#include "ui/waveform/frmAcousticSignal.h"
#include "waveform/WaveformFileIO.h"
#include "waveform/WaveformLayout.h"
#include "waveform/WaveformTextExport.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>

namespace {
// Title and filter shared by the save and recall dialogs.
const QString kSaveTitle = QStringLiteral("Save Sensor Data");
const QString kAllFiles = QStringLiteral("all files (*)");
// Classic number of a file that could not be written.
constexpr int kFileAccessError = 75;

// Starts in the folder of the last file used, or the current directory when none is stored.
QString StartFolder() {
    const QString last = Selections().LastFilePath;
    return last.isEmpty() ? QDir::currentPath() : QFileInfo(last).absolutePath();
}

// Warning used by the text export; callers pass a KestaError's number, or kFileAccessError when
// there is none.
void FileNotSaved(int number, const QString& reason) {
    Prompter::Current().Ask(QStringLiteral("Save Sensor Data Error - Error"),
                            QStringLiteral("Error ") + QString::number(number) +
                                QStringLiteral(": ") + reason + QLatin1Char('\n') +
                                QStringLiteral("File not saved.                     "),
                            Prompter::Buttons::Ok, Prompter::Icon::Warning);
}
} // namespace

// Empty result means the user gave up, at the file dialog or at the overwrite question.
// LastFilePath is stored even if the overwrite is then declined. nameRule may alter the chosen
// name, which is why existence is checked on its result.
QString frmAcousticSignal::GetFilePath(QString (*nameRule)(const QString&)) {
    const QString chosen =
        Prompter::Current().SaveFileNameUnconfirmed(kSaveTitle, StartFolder(), kAllFiles);
    if (chosen.isEmpty())
        return {};
    Selections().LastFilePath = chosen;
    // The name is settled only now: the dialog could not ask about this one.
    const QString path = nameRule(chosen);
    // Any answer but Yes keeps the existing file.
    if (QFileInfo::exists(path) &&
        Prompter::Current().Ask(QStringLiteral("Overwrite Confirmation"),
                                QLatin1Char('"') + QDir::toNativeSeparators(path) +
                                    QStringLiteral("\" exists.\n\nOverwrite?"),
                                Prompter::Buttons::YesNo,
                                Prompter::Icon::Question) != Prompter::Answer::Yes)
        return {};
    return path;
}

// A snapshot of what is on show: the model as its label reads and the comments as typed now, with
// the traces and the layout's tab count.
ShownCapture frmAcousticSignal::CaptureOnShow() const {
    ShownCapture c;
    c.Source = m_source;
    c.Model = lblModel->text();
    c.TabCount = m_tabCount;
    c.ShownTrace = ShownTrace();
    c.Traces = m_traces;
    c.Comments = txtUserComments->toPlainText();
    return c;
}

void frmAcousticSignal::SaveData() {
    // Only a live capture can be saved in this format; a recalled file has no sensor to describe.
    if (!m_haveCapture)
        return;
    const QString path = GetFilePath(&DataFilePath);
    if (path.isEmpty())
        return;
    // The path is asked for first, then the writing runs as a bus job because building the file
    // reads the sensor.
    m_app.Bus().Run(this, QStringLiteral("save waveform data"),
                    [this, path] { WriteDataFile(path); });
}

void frmAcousticSignal::WriteDataFile(const QString& path) {
    const std::shared_ptr<Sensor> held = m_app.SensorRef(m_host.SelectedIDTag());
    // The default reason stands when the sensor is gone; CaptureWaveformFile may overwrite it with
    // its own when it returns nothing.
    QString why = tr("The sensor is no longer on the bus.");
    std::optional<WaveformFile> file;
    try {
        if (held)
            file = CaptureWaveformFile(
                *held, CaptureOnShow(), [this](Sensor& s) { return m_host.TextFileFields(s); },
                &why);
    } catch (const KestaError& e) {
        why = e.Description();
        file.reset();
    }
    std::optional<QByteArray> bytes;
    if (file)
        bytes = WaveformFileBytes(*file, QDir::toNativeSeparators(path), &why);
    // Any failed step, from building the file to writing it, ends in one warning with the reason
    // collected so far.
    if (!bytes || !SaveFileBytes(path, *bytes, &why)) {
        Prompter::Current().Ask(QStringLiteral("Save Waveform Data Plus"),
                                QStringLiteral("Data could not be saved.") +
                                    QStringLiteral("\n\n") + why,
                                Prompter::Buttons::Ok, Prompter::Icon::Warning);
        return;
    }
    QString status = tr("Saved as %1 (format %2, %3 bytes, read back).")
                         .arg(QDir::toNativeSeparators(path))
                         .arg(file->Format)
                         .arg(bytes->size());
    // A 95 kHz unit with a short ping: the old binary layout has room for one trace only.
    if (file->Format == WaveformFileFormat::kImage128 && m_tabCount > 1 && file->Traces.size() < 2)
        status += tr(" This file format keeps the short ping only.");
    lblCaptureStatus->setText(status);
}

void frmAcousticSignal::SaveDataAsText() {
    // Allowed for a live capture or a recalled file.
    if (!m_haveCapture && !m_recalled)
        return;
    const QString path = GetFilePath(&TextExportPath);
    if (path.isEmpty())
        return;
    // A recalled file needs no sensor, so it is written at once, outside the bus.
    if (m_recalled) {
        WriteTextFile(path);
        return;
    }
    m_app.Bus().Run(this, QStringLiteral("save waveform text"),
                    [this, path] { WriteTextFile(path); });
}

void frmAcousticSignal::WriteTextFile(const QString& path) {
    WaveformTextExport data;
    if (m_recalled) {
        data = TextExportOf(*m_recalled);
        // The file's own comments give way to what is in the box now.
        data.Comments = txtUserComments->toPlainText();
    } else {
        const std::shared_ptr<Sensor> held = m_app.SensorRef(m_host.SelectedIDTag());
        if (!held) {
            FileNotSaved(kFileAccessError, tr("The sensor is no longer on the bus."));
            return;
        }
        try {
            data = CaptureTextExport(*held, CaptureOnShow());
        } catch (const KestaError& e) {
            FileNotSaved(e.Number(), e.Description());
            return;
        }
    }
    // A fresh parameter catalogue is built for each export and handed to the text writer.
    Settings catalogue;
    BuildParameterCatalogue(catalogue);
    QString why;
    if (!SaveFileBytes(
            path, WaveformTextExportBytes(data, catalogue, QDir::toNativeSeparators(path)), &why)) {
        FileNotSaved(kFileAccessError, why);
        return;
    }
    lblCaptureStatus->setText(
        tr("Waveform text saved as %1 (read back).").arg(QDir::toNativeSeparators(path)));
}

void frmAcousticSignal::RecallData() {
    const QString path = Prompter::Current().OpenFileName(QStringLiteral("Recall Ultrasonic Data"),
                                                          StartFolder(), kAllFiles);
    // Cancelling the dialog leaves everything as it was.
    if (!path.isEmpty())
        RecallFile(path);
}

bool frmAcousticSignal::RecallFile(const QString& path) {
    QString why;
    const std::optional<QByteArray> bytes = ReadWaveformFileBytes(path, &why);
    std::optional<WaveformFile> file;
    QStringList mended;
    if (bytes)
        file = ParseWaveformFile(*bytes, &why, &mended);
    if (!file) {
        // A binary file that breaks off is a failure to read it, like a file that cannot be
        // opened; anything else is one to interpret it.
        const bool readFailure = !bytes || BinaryFileCutShort(*bytes);
        // What is on show stays: a file that cannot be read takes nothing away.
        Prompter::Current().Ask(
            readFailure ? QStringLiteral("Recall Ultrasonic Data Error - Reading File..")
                        : QStringLiteral("Recall Ultrasonic Data Error - Recall File"),
            CannotInterpretMessage(QDir::toNativeSeparators(path), bytes.value_or(QByteArray())) +
                QStringLiteral("\n\n") + why,
            Prompter::Buttons::Ok, Prompter::Icon::Warning);
        return false;
    }
    // The last path is remembered only for a file that could be shown.
    Selections().LastFilePath = path;
    // The temperature unit preference is passed as a bool: nonzero TemperatureUnits gives true.
    ShowRecalled(RecallWaveform(*file, Selections().TemperatureUnits != 0), path);
    if (!mended.isEmpty())
        lblCaptureStatus->setText(lblCaptureStatus->text() + QLatin1Char(' ') +
                                  mended.join(QLatin1Char(' ')));
    return true;
}

void frmAcousticSignal::ShowRecalled(const RecalledWaveform& r, const QString& path) {
    // Unchecking stops a continuous update from replacing the recalled picture.
    chkContinuousUpdates->setChecked(false);
    ClearDataUpTop();
    // With m_haveCapture false SaveData refuses, while SaveDataAsText takes the m_recalled branch
    // instead.
    m_haveCapture = false;
    m_recalled = r;
    m_source = r.Source;
    // A file's picture is dated by the file (its capture), and names no bus ID tag.
    m_shownSince = QFileInfo(path).lastModified();
    m_shownIDTag = 0;
    m_traces = r.Traces;
    lblSerialNumber->setText(r.SerialNumber);
    // The output type, when the file has one, follows the model after a comma.
    lblModel->setText(r.OutputType.isEmpty() ? r.Model
                                             : r.Model + QStringLiteral(", ") + r.OutputType);
    lblFWVersion->setText(r.FirmwareVersion);
    lblUserDescription->setText(r.UserDescription);
    lblTemperature->setText(r.Temperature);
    lblManualTemperature->setText(r.PresetTemperatureActive ? r.ManualTemperature : tr("not used"));
    lblRange->setText(r.Range);
    lblSensitivity->setText(r.Sensitivity);
    // The staircase tooltip belongs to live settings, so a recalled file clears it.
    lblSensitivity->setToolTip(QString());
    lblFileName->setText(QStringLiteral("File: ") + QFileInfo(path).fileName() +
                         QStringLiteral("   SW Ver: ") + DisplayTables::VersionText() +
                         QStringLiteral(", Rev: ") + QString::number(DisplayTables::kRevision));
    txtUserComments->setEnabled(true);
    txtUserComments->setPlainText(r.Comments);
    // The file's tab count and format are applied before the first trace is chosen and everything
    // is plotted.
    ApplyTabs(r.TabCount, r.FileFormat);
    tabTraces->setCurrentIndex(FirstShownTrace(m_tabCount));
    RequestPlotAll();
    DrawPending();
    SelectValidTab();
    // If a capture is still running, the controls stay busy.
    SetBusyControls(m_capturing);
    lblCaptureStatus->setText(
        tr("Recalled from %1 (format %2).").arg(QDir::toNativeSeparators(path)).arg(r.FileFormat));
}
