#pragma once

class MainWindowHooks;
class QDialog;
class QLabel;
class QPushButton;
class QWidget;

// Shows, modally and centred on `parent`, the notice for a selected sensor without firmware:
// the single-sensor one (offers programming) when it is the only sensor on line, otherwise the
// multi-sensor one (asks to remove the others, then establish communication again).
void ShowNoFirmwareNotice(QWidget* parent, MainWindowHooks& hooks, int idTag, int sensorsOnLine);

// Closes whichever no-firmware notice is open (Establish Communication starts with this).
void CloseNoFirmwareNotices();

// The two notices look alike: a warning icon beside the message, the action and Close below.
void LayOutNoFirmwareNotice(QDialog& dialog, QLabel* message, QPushButton* primary,
                            QPushButton* close);
