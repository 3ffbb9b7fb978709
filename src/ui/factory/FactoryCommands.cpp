/*
 * Wires the main window's factory entries. Tools > Factory Window is enabled only in factory mode,
 * and Block Distance is shown only in factory mode. Each entry opens its modal window only once
 * the bus is free. The Block Distance entry is re-evaluated whenever a start-up stage ends, the
 * selected sensor changes or the bus becomes busy or free. The factory window runs with the status
 * poll held; once it has been destroyed, it can hand over to the CE test through the stored
 * opener.
 */
#include "ui/factory/FactoryCommands.h"

#include "core/RunOptions.h"
#include "sensor/RoutineLog.h"
#include "ui/factory/frmBlockDistance.h"
#include "ui/factory/frmChangeEEPROM.h"
#include "ui/factory/frmFactory.h"
#include "ui/main/frmMain.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

FactoryCommands::FactoryCommands(frmMain& window) : QObject(&window), m_window(window) {
    setObjectName(QStringLiteral("FactoryCommands"));
    const bool factory = Options().factoryMode;
    for (QAction* a : {window.mnuInternal, window.mnuBlockDistance}) {
        a->setToolTip(QString());
        a->setStatusTip(QString());
    }
    window.mnuInternal->setEnabled(factory);
    // A service tool the maker's build keeps out of sight; the bench offers it.
    window.mnuBlockDistance->setVisible(factory);
    // The windows open once the bus is free and then run their tools as jobs of their own.
    connect(window.mnuInternal, &QAction::triggered, this, [this] {
        m_window.WhenBusFree(this, QStringLiteral("factory window"),
                             [this] { ShowFactoryWindow(); });
    });
    connect(window.mnuBlockDistance, &QAction::triggered, this, [this] {
        m_window.WhenBusFree(this, QStringLiteral("block distance"),
                             [this] { ShowBlockDistance(); });
    });
    // The main window calls this hook to show the change-EEPROM window.
    window.SetChangeEepromWindow([this] { ShowChangeEeprom(); });

    // As the calibration entries: the window shows a sensor (or none) after every start-up
    // stage, selection and job.
    connect(window.tmrStartUp, &QTimer::timeout, this, &FactoryCommands::RefreshEnabled);
    connect(window.cboSensorID, &QComboBox::currentIndexChanged, this,
            &FactoryCommands::RefreshEnabled);
    connect(&window.App().Bus(), &BusGuard::busyChanged, this, &FactoryCommands::RefreshEnabled);
    RefreshEnabled();
}

void FactoryCommands::RefreshEnabled() {
    Sensor* s = m_window.ShownSensor();
    // Enabled only in factory mode, with a shown sensor that has firmware and no search pending.
    m_window.mnuBlockDistance->setEnabled(Options().factoryMode && s && !s->BootloaderOnly() &&
                                          !m_window.SearchPending());
}

void FactoryCommands::ShowFactoryWindow() {
    RoutineLog log("frmMain.mnuInternal_Click");
    if (!Options().factoryMode)
        return;
    bool ceTest = false;
    // The frmFactory lives in an inner scope, so it is destroyed before the poll is released and
    // before the CE test can open.
    m_window.HoldStatusPoll(true);
    {
        frmFactory factory(m_window);
        factory.cmdCeTest->setVisible(bool(m_ceTestOpener));
        factory.exec();
        ceTest = factory.CeTestRequested();
    }
    m_window.HoldStatusPoll(false);
    m_window.RedisplayShownSensor();
    // The CE test opens only if the bench asked for it, an opener is set and the main window is
    // not closing.
    if (ceTest && m_ceTestOpener && !m_window.Closing())
        m_ceTestOpener();
}

void FactoryCommands::ShowBlockDistance() {
    RoutineLog log("frmMain.mnuBlockDistance_Click");
    Sensor* s = m_window.ShownSensor();
    // Checked again because the shown sensor can change between the menu click and the bus
    // becoming free.
    if (!Options().factoryMode || !s || s->BootloaderOnly())
        return;
    {
        frmBlockDistance window(m_window);
        window.exec();
    }
    m_window.RedisplayShownSensor();
}

void FactoryCommands::ShowChangeEeprom() {
    RoutineLog log("frmChangeEEPROM.Form_Load");
    frmChangeEEPROM window(m_window);
    window.exec();
}
