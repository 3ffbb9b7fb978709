#pragma once

#include "ui/factory/FactoryBusDialog.h"

#include <cstdint>

class QListWidget;
class QPushButton;

// One fixed EEPROM change for a production run: Long Ping Threshold #4 (Thresh4) of the first
// sensor the search found becomes 1. Each attempt restarts the sensor, reads the value back and
// says in the list whether it took.
class frmChangeEEPROM : public FactoryBusDialog {
    Q_OBJECT
public:
    explicit frmChangeEEPROM(frmMain& main);

    static constexpr int32_t kThresh4 = 1;

    QListWidget* lstInfo;
    QPushButton* btnChangeEEPROM;

private:
    void ChangeEeprom();

    int m_attempts = 0;
};
