#pragma once

#include "core/SensorSettingsFile.h"

#include <QString>

class QWidget;
class Sensor;
class frmMain;

// The main window's settings-file commands: File > Save Settings, File > Recall Settings and,
// in factory mode, Tools > Write Settings File. The file layouts live in src/params; this is
// where they meet the window, the shown sensor and the file dialogs.
namespace SettingsFileCommands {
// What the window contributes to a settings file of the shown sensor: the choices and typed
// texts the file keeps as shown, and which optional fields are on screen.
SettingsFileView ViewOf(frmMain& window);

// True when `widget` is shown for the sensor on screen: neither it nor a frame around it is
// hidden (a tab page that is merely not in front counts as shown).
bool Shown(const QWidget* widget, const QWidget* window);

// The folder the file dialogs start in: the last file path up to its last separator.
QString LastFileFolder();

// mnuSaveSettings: validate, ask where, write. Returns true when a file was written.
bool SaveSettings(frmMain& window);
// mnuRecallSettings: ask which file, check it fits the shown sensor, fill the edit fields.
// Returns true when values were handed to the editor.
bool RecallSettings(frmMain& window);
// mnuWriteSettingsFile: the readable settings report of the shown sensor in the Ondo folder.
bool WriteUserFriendlySettings(frmMain& window);
} // namespace SettingsFileCommands
