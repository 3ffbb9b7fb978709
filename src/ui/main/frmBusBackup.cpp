/*
 * Backs up every sensor found by the last search into a folder. Construction stops the main
 * window's status poll, adds one progress bar per sensor in search order, and disables Back Up
 * when there are none. Start blocks a second run and hands RunBackup to the main window's
 * RunBusJob. RunBackup reads all sensors, with one callback driving the bars and another checking
 * m_cancelRequested, and writes the backup only when the read was neither cancelled nor failed. A
 * close during a run only sets flags; RunBackup closes the window when it ends, and the destructor
 * resumes the poll only if it was running.
 */
#include "ui/main/frmBusBackup.h"

#include "base/FixedFolders.h"
#include "base/KestaError.h"
#include "fleet/BusBackup.h"
#include "sensor/Sensor.h"
#include "ui/main/frmMain.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

frmBusBackup::frmBusBackup(frmMain& main) : QDialog(&main), m_main(main) {
    setObjectName(QStringLiteral("frmBusBackup"));
    setWindowTitle(tr("Bus Backup"));
    setModal(true);
    m_pollWasRunning = main.tmrUpdateStatus->isActive();
    main.StopStatusTimer();

    // Default place for backups: the Backups folder under the fixed folder.
    txtFolder = new QLineEdit(QDir(FixedFolders::Ondo()).filePath(QStringLiteral("Backups")), this);
    txtFolder->setObjectName(QStringLiteral("txtFolder"));
    cmdBrowse = new QPushButton(tr("&Browse..."), this);
    cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    cmdStart = new QPushButton(tr("&Back Up"), this);
    cmdStart->setObjectName(QStringLiteral("cmdStart"));
    cmdStart->setDefault(true);
    cmdCancel = new QPushButton(tr("&Close"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    lblResult = new QLabel(this);
    lblResult->setObjectName(QStringLiteral("lblResult"));
    lblResult->setWordWrap(true);
    lblResult->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* layout = new QVBoxLayout(this);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(tr("Keep the backup below"), this));
    folderRow->addWidget(txtFolder, 1);
    folderRow->addWidget(cmdBrowse);
    layout->addLayout(folderRow);
    // Bars are added in the order of SensorsOfLastSearch; RunBackup's progress callback matches
    // its sensor index to them by position.
    const QList<std::shared_ptr<Sensor>> sensors = SensorsOfLastSearch(main.App());
    for (const std::shared_ptr<Sensor>& s : sensors) {
        auto* bar = new QProgressBar(this);
        // Named by ID Tag, for example prgSensor5, so each bar can be found for its sensor.
        bar->setObjectName(QStringLiteral("prgSensor%1").arg(s->IDTag()));
        bar->setRange(0, 100);
        bar->setValue(0);
        // %p is replaced by Qt with the bar's percentage.
        bar->setFormat(tr("ID Tag %1: %p%").arg(s->IDTag()));
        layout->addWidget(bar);
        prgSensors << bar;
    }
    if (sensors.isEmpty())
        lblResult->setText(tr("No sensors were found by the last search: search first."));
    cmdStart->setEnabled(!sensors.isEmpty());
    layout->addWidget(lblResult);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdStart);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    // Keeps a width of 520 and takes the height the layout needs, which grows by one bar per
    // sensor.
    resize(520, sizeHint().height());

    connect(cmdBrowse, &QPushButton::clicked, this, [this] {
        const QString dir =
            QFileDialog::getExistingDirectory(this, tr("Keep the backup below"), txtFolder->text());
        if (!dir.isEmpty())
            txtFolder->setText(QDir::toNativeSeparators(dir));
    });
    connect(cmdStart, &QPushButton::clicked, this, &frmBusBackup::Start);
    connect(cmdCancel, &QPushButton::clicked, this, &frmBusBackup::reject);
}

frmBusBackup::~frmBusBackup() {
    if (m_pollWasRunning)
        m_main.ResumeStatusPoll();
}

void frmBusBackup::reject() {
    if (m_running) {
        // The read under way ends at the next sensor; the window closes once it has.
        m_cancelRequested = true;
        m_closeWhenDone = true;
        // The cancel itself takes effect when the read checks the flag; until then the window
        // stays open.
        lblResult->setText(tr("Cancelling: no backup will be kept."));
        return;
    }
    QDialog::reject();
}

void frmBusBackup::Start() {
    // A second click while the backup runs (the window keeps answering between frames) must not
    // queue a second backup behind the first.
    if (m_running)
        return;
    m_running = true;
    // Cleared so that a cancel from an earlier run does not stop this one.
    m_cancelRequested = false;
    cmdStart->setEnabled(false);
    // During the run the button reads Cancel and still goes to reject, which turns a click into a
    // cancel request.
    cmdCancel->setText(tr("&Cancel"));
    m_main.RunBusJob(this, QStringLiteral("bus backup"), [this] { RunBackup(); });
}

void frmBusBackup::RunBackup() {
    const QList<std::shared_ptr<Sensor>> sensors = SensorsOfLastSearch(m_main.App());
    // Bars are reset, so a second backup starts again from zero.
    for (QProgressBar* bar : prgSensors)
        bar->setValue(0);
    QString text;
    try {
        bool cancelled = false;
        const QList<SensorSnapshot> snaps = ReadSnapshots(
            sensors,
            [this](int index, int count, int) {
                // The sensor being read shows as busy until its EEPROM is in.
                for (int i = 0; i < prgSensors.size(); ++i) {
                    QProgressBar* bar = prgSensors[i];
                    bar->setRange(0, i == index && index < count ? 0 : 100);
                    bar->setValue(i < index ? 100 : 0);
                }
            },
            [this] { return m_cancelRequested; }, &cancelled);
        // Any bar still busy goes back to its normal range.
        for (QProgressBar* bar : prgSensors)
            bar->setRange(0, 100);
        if (cancelled) {
            text = tr("Backup cancelled: no backup was kept.");
        } else {
            // An empty folder in the result means nothing was kept, and error says why; otherwise
            // it names the folder that was written.
            const BackupWritten w = WriteBusBackup(
                snaps, QDir::fromNativeSeparators(txtFolder->text()), QStringLiteral("backup"),
                QStringLiteral("%1").arg(m_main.CommPort()));
            text = w.folder.isEmpty() ? tr("No backup was made: %1").arg(w.error)
                                      : tr("%1 sensors backed up and checked in %2")
                                            .arg(snaps.size())
                                            .arg(QDir::toNativeSeparators(w.folder));
        }
    } catch (const KestaError& e) {
        // A failure mid-read can leave one bar busy; only that bar's range is restored, and the
        // other values stay as they were.
        for (QProgressBar* bar : prgSensors)
            if (bar->maximum() == 0)
                bar->setRange(0, 100);
        text = tr("No backup was made: the bus failed while the sensors were read (%1).")
                   .arg(e.Description());
    }
    lblResult->setText(text);
    m_main.Message1(text);
    // The state is reset only after the text is shown, so Start cannot begin a new run before this
    // one has reported.
    m_running = false;
    cmdStart->setEnabled(true);
    cmdCancel->setText(tr("&Close"));
    if (m_closeWhenDone)
        QTimer::singleShot(0, this, [this] { QDialog::reject(); });
}
