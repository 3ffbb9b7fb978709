// The factory window's calibration steps and lock-out tools.

#include "base/Wait.h"
#include "core/AccessCodes.h"
#include "core/LockoutConversion.h"
#include "core/Maintenance.h"
#include "core/RawEepromWrite.h"
#include "params/ParameterTable.h"
#include "sensor/Sensor.h"
#include "ui/factory/frmFactory.h"
#include "ui/main/frmMain.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {
// The parameter's address is resolved at compile time from the parameter table.
constexpr int kLockoutEnableTemperatureAddress = ParameterTable::At("LockoutEnableTemperature");
// The sensor needs a moment after a write before it restarts, and after the restart before it
// answers reads.
constexpr int kSettleMs = 125;
} // namespace

int frmFactory::Step() const {
    // Coarse steps change a calibration value by 10 and fine steps by 1.
    return opCoarseChange->isChecked() ? 10 : 1;
}

// Adds one step in the given direction. For example, RangeCal 500 with direction -1 and coarse
// steps selected writes 490, then restarts the sensor and shows its new range and temperature.
void frmFactory::StepRangeCal(Sensor& s, int direction) {
    // The maintenance command goes out before each calibration write.
    SendMaintenanceCommand(s.Link(), AccessCodes::MaintenanceCode(), s.IDTag());
    const int32_t now = s.RangeCal();
    const int32_t next = now + direction * Step();
    s.SetRangeCal(next); // refuses a value outside the field before anything is sent
    s.Boot();
    ShowRangeAndTemperature(s);
    Result(QStringLiteral("RangeCal %1 -> %2.").arg(now).arg(next));
}

void frmFactory::StepTemperatureCal(Sensor& s, int direction) {
    SendMaintenanceCommand(s.Link(), AccessCodes::MaintenanceCode(), s.IDTag());
    const int32_t now = s.TemperatureCal();
    const int32_t next = now + direction * Step();
    s.SetTemperatureCal(next);
    // The restart comes before the display, so the shown range and temperature come from the new
    // calibration.
    s.Boot();
    ShowRangeAndTemperature(s);
    Result(QStringLiteral("TemperatureCal %1 -> %2.").arg(now).arg(next));
}

void frmFactory::ShowPassFail(QLabel* label, bool pass) {
    label->setText(pass ? QStringLiteral("PASS") : QStringLiteral("FAIL"));
    // A pass is shown green on black and a fail red.
    label->setStyleSheet(pass ? QStringLiteral("color: #00ff00; background: black")
                              : QStringLiteral("color: #ff0000"));
}

void frmFactory::ProgramLockout(Sensor& s) {
    lblPassFail->clear();
    // Microseconds are turned into ticks using this sensor's own nanoseconds per T1 tick. A
    // refusal returns before anything is written.
    const auto ticks =
        LockoutConversion::LockoutTicks(txtLockoutMicroSeconds->text(), s.nSecPerT1Tick());
    if (const QString* refused = std::get_if<QString>(&ticks)) {
        Refuse({QStringLiteral("Lock-out"), *refused});
        return;
    }
    const int32_t written = std::get<int32_t>(ticks);
    s.SetLockOutLp(written);
    // The two waits sit on either side of the restart: one after the write, one before the
    // read-back.
    WaitMs(kSettleMs, true);
    s.Boot();
    WaitMs(kSettleMs, true);
    const int32_t readBack = s.LockOutLp();
    // Pass is decided by LockoutReadBackPasses rather than plain equality, unlike the enable
    // temperature check below.
    const bool pass = LockoutConversion::LockoutReadBackPasses(written, readBack);
    ShowPassFail(lblPassFail, pass);
    Result(QStringLiteral("Lock-out %1 \u00b5s = %2 ticks written; read back %3: %4.")
               .arg(txtLockoutMicroSeconds->text().trimmed())
               .arg(written)
               .arg(readBack)
               .arg(pass ? QStringLiteral("PASS") : QStringLiteral("FAIL")));
}

void frmFactory::ProgramLockoutTemperature(Sensor& s) {
    lblPassFail1->clear();
    const auto count =
        LockoutConversion::EnableTemperatureCount(txtLockoutTemperature->text(), s.LowVoltage());
    if (const QString* refused = std::get_if<QString>(&count)) {
        Refuse({QStringLiteral("Lock-out Enable Temperature"), *refused});
        return;
    }
    const int32_t written = std::get<int32_t>(count);
    s.WriteEEPROMByte(kLockoutEnableTemperatureAddress, written);
    WaitMs(kSettleMs, true);
    s.Boot();
    WaitMs(kSettleMs, true);
    const int32_t readBack = s.ReadEEPROMByte(kLockoutEnableTemperatureAddress);
    // Here a single stored byte must read back exactly as written.
    const bool pass = readBack == written;
    ShowPassFail(lblPassFail1, pass);
    Result(QStringLiteral("Lock-out enable temperature %1 Deg. C = count %2 written; read back "
                          "%3: %4.")
               .arg(txtLockoutTemperature->text().trimmed())
               .arg(written)
               .arg(readBack)
               .arg(pass ? QStringLiteral("PASS") : QStringLiteral("FAIL")));
}
