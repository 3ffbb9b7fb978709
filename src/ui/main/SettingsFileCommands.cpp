#include "ui/main/SettingsFileCommands.h"

#include "base/KestaError.h"
#include "base/Prompter.h"
#include "core/DisplayTables.h"
#include "core/ModelControls.h"
#include "core/RecalledParameters.h"
#include "core/SensorSettingsFile.h"
#include "core/UserSelections.h"
#include "params/SettingsFileReader.h"
#include "params/UserFriendlySettings.h"
#include "sensor/RoutineLog.h"
#include "ui/main/MainWindowCommands.h"
#include "ui/main/ParameterEditor.h"
#include "ui/main/frmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>

namespace {
// Settings files are text files; the dialog offers them first and a bare name gets ".txt".
const QString kSettingsFiles = QStringLiteral("Settings files (*.txt);;All files (*)");

QString SettingsFilePath(const QString& chosen) {
    return QFileInfo(chosen).suffix().isEmpty() && !chosen.endsWith(QLatin1Char('.'))
               ? chosen + QStringLiteral(".txt")
               : chosen;
}

// The save dialog cannot ask about the name it did not see: the one with the extension added.
QString AskSettingsFilePath(const QString& folder) {
    const QString chosen = Prompter::Current().SaveFileNameUnconfirmed(QStringLiteral("Save Setup"),
                                                                       folder, kSettingsFiles);
    if (chosen.isEmpty())
        return {};
    const QString path = SettingsFilePath(chosen);
    if (QFileInfo::exists(path) &&
        Prompter::Current().Ask(
            QStringLiteral("Save Setup"),
            QDir::toNativeSeparators(path) + QStringLiteral(" already exists.\n\nReplace it?"),
            Prompter::Buttons::YesNo, Prompter::Icon::Question) != Prompter::Answer::Yes)
        return {};
    return path;
}

// The poll is stopped while a command reads the sensor at length, and set going again after,
// unless the command ended in a new search (which starts it itself).
class PollPause {
public:
    explicit PollPause(frmMain& w) : m_window(w), m_wasRunning(w.tmrUpdateStatus->isActive()) {
        w.StopStatusTimer();
    }
    ~PollPause() {
        if (m_wasRunning && !m_window.SearchPending() && m_window.App().automaticStatusUpdate &&
            !m_window.Editor().InEditMode())
            m_window.tmrUpdateStatus->start(220);
    }
    PollPause(const PollPause&) = delete;
    PollPause& operator=(const PollPause&) = delete;

private:
    frmMain& m_window;
    bool m_wasRunning;
};

void RememberFilePath(const QString& path) {
    Selections().LastFilePath = path;
    SaveUserSelections(Selections());
}

Sensor* ShownSensorWithFirmware(frmMain& w) {
    Sensor* s = w.ShownSensor();
    return (s && !s->BootloaderOnly()) ? s : nullptr;
}

// The box's three states as the file numbers them (clear, ticked, grey).
int32_t BoxState(const QCheckBox* box) {
    switch (box->checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}
} // namespace

bool SettingsFileCommands::Shown(const QWidget* widget, const QWidget* window) {
    for (const QWidget* w = widget; w && w != window; w = w->parentWidget()) {
        if (w->isHidden() && !qobject_cast<const QStackedWidget*>(w->parentWidget()))
            return false;
    }
    return widget != nullptr;
}

SettingsFileView SettingsFileCommands::ViewOf(frmMain& w) {
    const ModelControls controls = ModelControlsFor(w.SensorRecord());
    SettingsFileView v;
    v.switchMode = w.opSwitchMode->isChecked();
    v.hysteresisText = w.txtHysteresis->text();
    v.averageTypePosition = w.cboAverageType->currentIndex();
    v.noEchoTimeoutText = w.txtNoEchoTimeout->text();
    v.triggerModePosition = w.cboTriggerMode->currentIndex();
    v.manualTemperatureCompensation = w.opPresetTemperature->isChecked();
    v.userDescription = w.txtUserDescription->text();
    v.selfHeatingCorrectionShown = Shown(w.chkSelfHeatCorr, &w);
    v.selfHeatingCorrectionTicked = w.chkSelfHeatCorr->isChecked();
    v.minSensingRangeShown = Shown(w.chkECTC, &w);
    v.minSensingRangeState = BoxState(w.chkECTC);
    v.shortPingBlankingShown = Shown(w.txtSpLockoutTemp1, &w);
    v.shortPingThresholdsShown = Shown(w.cboSpThresh[0], &w);
    v.shortPingGainSwitchTimeShown = Shown(w.txtGainSwitchUsecSp, &w);
    v.shortPingEndOfDetectionShown = Shown(w.cboAlternateCrossovers, &w);
    // The long-ping gain fields stay on screen for older firmware but are closed to edits there:
    // that firmware does not use them, so the file leaves them out as well.
    v.longPingBlankingShown = Shown(w.txtLpLockout, &w) && controls.longPingGain;
    v.longPingThresholdsShown = Shown(w.cboLpThresh[0], &w);
    v.longPingGainSwitchTimeShown = Shown(w.txtGainSwitchUsecLp, &w) && controls.longPingGain;
    v.manualBlankingShown = Shown(w.chkManualBlanking, &w);
    v.manualBlankingState = w.chkManualBlanking->isChecked() ? 1 : 0;
    return v;
}

QString SettingsFileCommands::LastFileFolder() {
    const QString& path = Selections().LastFilePath;
    const qsizetype cut =
        std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return cut < 0 ? QString() : path.left(cut);
}

bool SettingsFileCommands::SaveSettings(frmMain& w) {
    RoutineLog log("frmMain.mnuSaveSettings_Click");
    Sensor* sensor = ShownSensorWithFirmware(w);
    if (!sensor || !w.Editor().ValidateAll())
        return false;
    const QString path = AskSettingsFilePath(LastFileFolder());
    if (path.isEmpty())
        return false;
    RememberFilePath(path);

    SettingsFileData data;
    {
        const PollPause pause(w);
        try {
            data = CollectSettingsFileData(*sensor, ViewOf(w));
        } catch (const KestaError& e) {
            w.LostCommunicationWithSensor(e.Description());
            return false;
        }
    }
    // The file is written whole or not at all: a save that fails half-way (full disk, pulled
    // stick) leaves the previous file of that name as it was, rather than a torn one.
    QString error;
    if (!WriteSettingsFile(path,
                           SettingsFileLines(data, path, DisplayTables::kFamilyLabel,
                                             DisplayTables::VersionText()),
                           &error)) {
        Prompter::Current().Ask(QStringLiteral("File Problem"),
                                QStringLiteral("The settings file could not be written: ") + error,
                                Prompter::Buttons::Ok, Prompter::Icon::Warning);
        return false;
    }
    // Only a file that was written whole and put in place gets here.
    w.Message1(QStringLiteral("Settings saved to ") + QDir::toNativeSeparators(path));
    return true;
}

bool SettingsFileCommands::RecallSettings(frmMain& w) {
    RoutineLog log("frmMain.mnuRecallSettings_Click");
    Sensor* sensor = ShownSensorWithFirmware(w);
    if (!sensor)
        return false;
    const QString path = Prompter::Current().OpenFileName(QStringLiteral("Recall Settings"),
                                                          LastFileFolder(), kSettingsFiles);
    if (path.isEmpty())
        return false;
    RememberFilePath(path);

    // Files of the current layout name the model by its reseller name, as the window shows it.
    // The older positional files knew only the maker's names ("15010" is an X-510/150), so one
    // that does not fit the reseller name is checked against the sensor's maker name.
    const SensorDependentValues& record = w.SensorRecord();
    SettingsRecall recall = RecallSettingsFile(path, record.UserModelName);
    if (recall.format == SettingsFileFormat::Legacy && recall.error)
        recall = RecallSettingsFile(path, record.Model);
    if (recall.error) {
        Prompter::Current().Ask(recall.error->title, recall.error->text, Prompter::Buttons::Ok);
        return false;
    }
    // A value its field cannot hold is not put anywhere, and neither is the rest of the file:
    // half a recall would leave the window a mix of two set-ups.
    const QStringList refused = RecalledParameters::OutOfRange(recall.settings);
    if (!refused.isEmpty()) {
        for (const QString& line : refused)
            w.Message1(line);
        w.Message1(QStringLiteral("Nothing was recalled from ") + QDir::toNativeSeparators(path));
        return false;
    }
    for (const RecalledSetting& setting : recall.settings)
        w.Editor().ApplyRecalledValue(setting.address, setting.value);
    if (recall.settings.isEmpty()) {
        w.Message1(QStringLiteral("No settings were found in ") + QDir::toNativeSeparators(path));
        return false;
    }
    w.Message1(QStringLiteral("Settings recalled from ") + QDir::toNativeSeparators(path) +
               QStringLiteral(": program the sensor to keep them"));
    return true;
}

bool SettingsFileCommands::WriteUserFriendlySettings(frmMain& w) {
    RoutineLog log("frmMain.mnuWriteSettingsFile_Click");
    Sensor* sensor = ShownSensorWithFirmware(w);
    if (!sensor)
        return false;
    QStringList lines;
    {
        const PollPause pause(w);
        try {
            const std::array<uint8_t, 256> image = sensor->EEPROM256(true);
            lines = UserFriendlySettingsLines(image, sensor->SensorCode(), sensor->FWVersion(),
                                              sensor->ModelFreq(), sensor->CurrentOutput());
        } catch (const KestaError& e) {
            w.LostCommunicationWithSensor(e.Description());
            return false;
        }
    }
    QString error;
    if (!WriteUserFriendlySettingsFile(lines, &error)) {
        Prompter::Current().Ask(QStringLiteral("File Problem"),
                                QStringLiteral("The settings file could not be written: ") + error,
                                Prompter::Buttons::Ok, Prompter::Icon::Warning);
        return false;
    }
    w.Message1(QStringLiteral("Settings written to ") +
               QDir::toNativeSeparators(UserFriendlySettingsFilePath()));
    return true;
}
