#include "ui/factory/FactoryCommands.h"

#include "core/RunOptions.h"
#include "sensor/RoutineLog.h"
#include "ui/factory/frmFactory.h"
#include "ui/main/frmMain.h"

#include <QAction>

FactoryCommands::FactoryCommands(frmMain& window) : QObject(&window), m_window(window) {
    setObjectName(QStringLiteral("FactoryCommands"));
    const bool factory = Options().factoryMode;
    window.mnuInternal->setToolTip(QString());
    window.mnuInternal->setStatusTip(QString());
    window.mnuInternal->setEnabled(factory);
    // The window opens once the bus is free and then runs its tools as jobs of their own.
    connect(window.mnuInternal, &QAction::triggered, this, [this] {
        m_window.WhenBusFree(this, QStringLiteral("factory window"),
                             [this] { ShowFactoryWindow(); });
    });
}

void FactoryCommands::ShowFactoryWindow() {
    RoutineLog log("frmMain.mnuInternal_Click");
    if (!Options().factoryMode)
        return;
    m_window.HoldStatusPoll(true);
    {
        frmFactory factory(m_window);
        factory.exec();
    }
    m_window.HoldStatusPoll(false);
}
