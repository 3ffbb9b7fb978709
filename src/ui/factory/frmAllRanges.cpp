#include "ui/factory/frmAllRanges.h"

#include "base/KestaError.h"
#include "base/Wait.h"
#include "core/DisplayTables.h"
#include "sensor/RoutineLog.h"
#include "sensor/Sensor.h"
#include "ui/main/frmMain.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kFirstPassMs = 100;
constexpr int kBetweenPassesMs = 70;
// The sensor measures after the ping; its status holds the new range after this.
constexpr int kMeasureMs = 75;
const QString kNoSensors = QStringLiteral("No Sensors");

QString Prefix(int idTag) {
    return QStringLiteral("IDTag ") + (idTag < 10 ? QStringLiteral(" ") : QString()) +
           QString::number(idTag) + QStringLiteral("........");
}
} // namespace

frmAllRanges::frmAllRanges(frmMain& main, QWidget* parent)
    : FactoryBusDialog(main, parent, "frmAllRanges") {
    setWindowTitle(tr("All Ranges"));
    lstAllRanges = new QListWidget(this);
    lstAllRanges->setObjectName(QStringLiteral("lstAllRanges"));
    // Room for the longest line ("IDTag 32........512.00"........-50.0 Deg. C") and a full bus.
    lstAllRanges->setMinimumWidth(lstAllRanges->fontMetrics().horizontalAdvance(QStringLiteral(
                                      "IDTag 32........000.00\"........-00.0 Deg. C")) +
                                  40);
    lstAllRanges->setMinimumHeight(lstAllRanges->fontMetrics().height() * 12);
    cmdClose = new QPushButton(tr("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setAutoDefault(false);
    connect(cmdClose, &QPushButton::clicked, this, &frmAllRanges::reject);

    tmrAllRangesStart = new QTimer(this);
    tmrAllRangesStart->setObjectName(QStringLiteral("tmrAllRangesStart"));
    tmrAllRangesStart->setSingleShot(true);
    tmrAllRangesStart->setInterval(kFirstPassMs);
    tmrUpdateRanges = new QTimer(this);
    tmrUpdateRanges->setObjectName(QStringLiteral("tmrUpdateRanges"));
    tmrUpdateRanges->setSingleShot(true);
    tmrUpdateRanges->setInterval(kBetweenPassesMs);
    connect(tmrAllRangesStart, &QTimer::timeout, this, &frmAllRanges::StartPass);
    connect(tmrUpdateRanges, &QTimer::timeout, this, &frmAllRanges::StartPass);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstAllRanges);
    layout->addLayout(buttons);

    tmrAllRangesStart->start();
}

QString frmAllRanges::RangeLine(int idTag, int32_t range, int32_t temperatureCount,
                                bool lowVoltage) {
    return Prefix(idTag) + DisplayTables::FormatNumber(range / 128.0, QStringLiteral("###.00")) +
           QStringLiteral("\"........") +
           DisplayTables::TemperatureText(temperatureCount, lowVoltage, false) +
           QStringLiteral(" Deg. C");
}

QString frmAllRanges::LostLine(int idTag) {
    return Prefix(idTag) + QStringLiteral("Lost Communications");
}

void frmAllRanges::StartPass() {
    // Either timer can fire while a pass runs its waits: that pass is the one that counts, and
    // a request already waiting for the bus is not asked for twice.
    if (Closed() || JobRunning() || m_passQueued)
        return;
    m_passQueued = true;
    RunJob(QStringLiteral("all ranges"), [this] {
        m_passQueued = false;
        UpdatePass();
    });
}

void frmAllRanges::UpdatePass() {
    RoutineLog log("frmAllRanges.UpdateRanges");
    // The search that fills this list cannot run during the pass: it is a bus job too.
    const QList<int> found = m_main.App().Found();
    if (found.isEmpty()) {
        lstAllRanges->clear();
        lstAllRanges->addItem(kNoSensors);
    } else if (lstAllRanges->count() != found.size() ||
               lstAllRanges->item(0)->text() == kNoSensors) {
        lstAllRanges->clear();
        for (int id : found)
            lstAllRanges->addItem(Prefix(id));
    }
    for (int i = 0; i < found.size() && !CloseRequested(); ++i)
        lstAllRanges->item(i)->setText(ReadLine(found[i]));
    if (!CloseRequested())
        tmrUpdateRanges->start(kBetweenPassesMs);
}

QString frmAllRanges::ReadLine(int idTag) {
    // Held for the read: a wait lets events run, and nothing may free the sensor meanwhile.
    const std::shared_ptr<Sensor> sensor = m_main.App().SensorRef(idTag);
    if (!sensor)
        return LostLine(idTag);
    // A unit without firmware answers a status request with fixed bytes that are no reading.
    if (sensor->BootloaderOnly())
        return Prefix(idTag) + QStringLiteral("Bootloader-Only Unit (no firmware)");
    try {
        sensor->Ping();
        WaitMs(kMeasureMs, true);
        const int32_t range = sensor->Range(true);
        const int32_t temperature = sensor->Temperature(false); // the same status frame
        return RangeLine(idTag, range, temperature, sensor->LowVoltage());
    } catch (const KestaError&) {
        return LostLine(idTag);
    }
}

void frmAllRanges::WindowClosing() {
    tmrAllRangesStart->stop();
    tmrUpdateRanges->stop();
}
