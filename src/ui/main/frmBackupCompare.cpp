/*
 * Compares a backup folder with the sensors of the last search and restores chosen sensors from
 * it. Opening the window stops the main window's status poll, and the destructor resumes it only
 * if it was running before. Compare and Restore both go through Start, which blocks a second job,
 * disables both buttons and hands the job to the main window's RunBusJob; when the job returns,
 * the buttons come back and a close asked for meanwhile is carried out. RunCompare and RunRestore
 * leave their outcome in m_report, and ShowReport rebuilds the table and the restore list from it.
 * SaveCsv writes whatever m_report holds.
 */
#include "ui/main/frmBackupCompare.h"

#include "base/FixedFolders.h"
#include "base/KestaError.h"
#include "base/Prompter.h"
#include "fleet/BusBackup.h"
#include "fleet/BusRestore.h"
#include "sensor/Sensor.h"
#include "ui/main/frmMain.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// ShowReport treats a zero ID Tag as no sensor on that side; it shows as a dash, so Tag(0) gives
// "-" and Tag(12) gives "12".
QString Tag(int tag) {
    return tag ? QString::number(tag) : QStringLiteral("-");
}
} // namespace

frmBackupCompare::frmBackupCompare(frmMain& main, bool restore) : QDialog(&main), m_main(main) {
    setObjectName(QStringLiteral("frmBackupCompare"));
    setWindowTitle(restore ? tr("Restore from Backup") : tr("Compare with Backup"));
    setModal(true);
    // The poll's state is recorded before stopping it, so that closing the window restarts only a
    // poll that was running.
    m_pollWasRunning = main.tmrUpdateStatus->isActive();
    main.StopStatusTimer();

    txtFolder = new QLineEdit(this);
    txtFolder->setObjectName(QStringLiteral("txtFolder"));
    txtFolder->setPlaceholderText(tr("the backup folder (the one holding manifest.json)"));
    cmdBrowse = new QPushButton(tr("&Browse..."), this);
    cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    cmdCompare = new QPushButton(tr("C&ompare"), this);
    cmdCompare->setObjectName(QStringLiteral("cmdCompare"));
    // Seven columns, one for each of the seven cells ShowReport builds per row.
    tblComparison = new QTableWidget(0, 7, this);
    tblComparison->setObjectName(QStringLiteral("tblComparison"));
    tblComparison->setHorizontalHeaderLabels({tr("Backup ID"), tr("Bus ID"), tr("Serial"),
                                              tr("Status"), tr("Parameter"), tr("In backup"),
                                              tr("On sensor")});
    tblComparison->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblComparison->horizontalHeader()->setStretchLastSection(true);
    tblComparison->verticalHeader()->hide();
    lstRestore = new QListWidget(this);
    lstRestore->setObjectName(QStringLiteral("lstRestore"));
    lstRestore->setMaximumHeight(110);
    cmdRestore = new QPushButton(tr("&Restore Ticked Sensors"), this);
    cmdRestore->setObjectName(QStringLiteral("cmdRestore"));
    // Restore stays disabled until ShowReport puts at least one sensor in the restore list; Save
    // CSV likewise waits for a report with sensors.
    cmdRestore->setEnabled(false);
    cmdSaveCsv = new QPushButton(tr("&Save CSV..."), this);
    cmdSaveCsv->setObjectName(QStringLiteral("cmdSaveCsv"));
    cmdSaveCsv->setEnabled(false);
    lstResults = new QListWidget(this);
    lstResults->setObjectName(QStringLiteral("lstResults"));
    lstResults->setMaximumHeight(110);
    cmdClose = new QPushButton(tr("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));

    auto* layout = new QVBoxLayout(this);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(tr("Backup"), this));
    folderRow->addWidget(txtFolder, 1);
    folderRow->addWidget(cmdBrowse);
    folderRow->addWidget(cmdCompare);
    layout->addLayout(folderRow);
    layout->addWidget(
        new QLabel(tr("Parameters that differ (values as stored in the EEPROM)"), this));
    layout->addWidget(tblComparison, 1);
    layout->addWidget(new QLabel(tr("Sensors to restore"), this));
    layout->addWidget(lstRestore);
    layout->addWidget(lstResults);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdSaveCsv);
    buttons->addStretch();
    buttons->addWidget(cmdRestore);
    buttons->addWidget(cmdClose);
    layout->addLayout(buttons);
    resize(760, 520);

    connect(cmdBrowse, &QPushButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(
            this, tr("The backup folder"),
            txtFolder->text().isEmpty() ? QDir(FixedFolders::Ondo()).filePath("Backups")
                                        : txtFolder->text());
        // An empty result means the user cancelled, and the field is left alone; the path is shown
        // with native separators and converted back before loading.
        if (!dir.isEmpty())
            txtFolder->setText(QDir::toNativeSeparators(dir));
    });
    connect(cmdCompare, &QPushButton::clicked, this, [this] {
        Start(QStringLiteral("compare with backup"), &frmBackupCompare::RunCompare);
    });
    connect(cmdRestore, &QPushButton::clicked, this, [this] {
        Start(QStringLiteral("restore from backup"), &frmBackupCompare::RunRestore);
    });
    connect(cmdSaveCsv, &QPushButton::clicked, this, &frmBackupCompare::SaveCsv);
    // Close goes through the overridden reject, so it cannot cut off a running job.
    connect(cmdClose, &QPushButton::clicked, this, &frmBackupCompare::reject);
}

frmBackupCompare::~frmBackupCompare() {
    if (m_pollWasRunning)
        m_main.ResumeStatusPoll();
}

void frmBackupCompare::reject() {
    // Escape and the title bar's close also arrive here, and all of them wait for a running job.
    if (m_running) {
        m_closeWhenDone = true; // a restore under way is finished first, with its read-back
        return;
    }
    QDialog::reject();
}

void frmBackupCompare::Say(const QString& line) {
    // Each line goes both to this window's results list, scrolled to the newest line, and to the
    // main window's Message1.
    lstResults->addItem(line);
    lstResults->scrollToBottom();
    m_main.Message1(line);
}

void frmBackupCompare::Start(const QString& name, void (frmBackupCompare::*job)()) {
    // A click that arrives while this window's job lets events run must not queue another.
    if (m_running)
        return;
    // The flag is set before RunBusJob, so a click delivered while the job is running finds it
    // set.
    m_running = true;
    cmdCompare->setEnabled(false);
    cmdRestore->setEnabled(false);
    // The job is run through the member pointer and the window state is reset after it, whether it
    // succeeded or only reported a failure.
    m_main.RunBusJob(this, name, [this, job] {
        (this->*job)();
        m_running = false;
        cmdCompare->setEnabled(true);
        // Restore is only offered again if the job left sensors in the restore list.
        cmdRestore->setEnabled(lstRestore->count() > 0);
        if (m_closeWhenDone)
            QTimer::singleShot(0, this, [this] { QDialog::reject(); });
    });
}

void frmBackupCompare::RunCompare() {
    // The field holds native separators; they are converted back before the folder is read.
    const BackupFolder backup = LoadBackupFolder(QDir::fromNativeSeparators(txtFolder->text()));
    if (!backup.Usable()) {
        // Each problem gets its own line, and an empty report clears the table and restore list,
        // so nothing from an earlier comparison is left to restore.
        for (const QString& problem : backup.problems)
            Say(tr("Not a usable backup: %1").arg(problem));
        m_report = {};
        ShowReport();
        return;
    }
    try {
        // The sensors are read fresh from the bus each time, which is why this runs as a bus job;
        // the backup side comes only from the files.
        m_report =
            CompareSnapshots(SnapshotsOf(backup), ReadSnapshots(SensorsOfLastSearch(m_main.App())));
        Say(m_report.AllEqual() ? tr("Every sensor holds what the backup holds.")
                                : tr("Differences found: see the table."));
    } catch (const KestaError& e) {
        // A bus failure empties the report, so the table never shows a partial comparison.
        m_report = {};
        Say(tr("The comparison stopped: the bus failed (%1).").arg(e.Description()));
    }
    ShowReport();
}

void frmBackupCompare::ShowReport() {
    tblComparison->setRowCount(0);
    lstRestore->clear();
    for (const SensorComparison& c : m_report.sensors) {
        // A sensor without differences still gets one row, from a default ParameterDifference,
        // showing its status with empty parameter cells; a sensor with three differences gets
        // three rows that repeat its ID, serial and status cells.
        const QList<ParameterDifference> rows =
            c.differences.isEmpty() ? QList<ParameterDifference>{{}} : c.differences;
        for (const ParameterDifference& d : rows) {
            const int r = tblComparison->rowCount();
            tblComparison->insertRow(r);
            const QStringList cells{Tag(c.backupIdTag),
                                    Tag(c.busIdTag),
                                    QString::number(c.serialNumber),
                                    KindText(c.kind) +
                                        (c.serialDiffers ? tr(" (serial differs)") : QString()),
                                    d.name,
                                    d.inBackup,
                                    d.onSensor};
            for (int col = 0; col < cells.size(); ++col)
                tblComparison->setItem(r, col, new QTableWidgetItem(cells[col]));
        }
        // Only sensors found both in the backup and on the bus (both tags non-zero) can be
        // restored, so only they are listed.
        if (c.backupIdTag && c.busIdTag) {
            auto* item = new QListWidgetItem(tr("ID Tag %1 (serial %2): %3")
                                                 .arg(c.busIdTag)
                                                 .arg(c.serialNumber)
                                                 .arg(KindText(c.kind)),
                                             lstRestore);
            // The item keeps the backup's ID Tag for RunRestore, while its text shows the bus's.
            item->setData(Qt::UserRole, c.backupIdTag);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // Only sensors of kind Differs start ticked; every other kind must be ticked by hand
            // before it is restored.
            item->setCheckState(c.kind == SensorComparison::Kind::Differs ? Qt::Checked
                                                                          : Qt::Unchecked);
        }
    }
    tblComparison->resizeColumnsToContents();
    cmdSaveCsv->setEnabled(!m_report.sensors.isEmpty());
    cmdRestore->setEnabled(lstRestore->count() > 0);
}

void frmBackupCompare::RunRestore() {
    RestoreRequest request;
    // Collects the backup ID Tags stored on the ticked items, in list order.
    for (int i = 0; i < lstRestore->count(); ++i)
        if (lstRestore->item(i)->checkState() == Qt::Checked)
            request.idTags << lstRestore->item(i)->data(Qt::UserRole).toInt();
    if (request.idTags.isEmpty()) {
        Say(tr("Tick the sensors to restore."));
        return;
    }
    // Checked again: the files may have changed since the comparison.
    const BackupFolder backup = LoadBackupFolder(QDir::fromNativeSeparators(txtFolder->text()));
    if (!backup.Usable()) {
        for (const QString& problem : backup.problems)
            Say(tr("Not restored: %1").arg(problem));
        return;
    }
    // The question's text says the sensor's serial differs from the backup's; only a Yes answer
    // makes this return true.
    request.confirmReplaced = [](const SensorComparison& c) {
        return Prompter::Current().Ask(
                   tr("Restore from Backup"),
                   tr("The sensor with ID Tag %1 is not the one in the backup: its serial number "
                      "differs (the backup's is %2). Was it replaced? Write the backup's "
                      "settings into it?")
                       .arg(c.busIdTag)
                       .arg(c.serialNumber),
                   Prompter::Buttons::YesNo, Prompter::Icon::Question) == Prompter::Answer::Yes;
    };
    try {
        const QList<std::shared_ptr<Sensor>> sensors = SensorsOfLastSearch(m_main.App());
        // The loop pairs sensors[i] with snaps[i], so it relies on ReadSnapshots giving one
        // snapshot per sensor in the same order.
        const QList<SensorSnapshot> snaps = ReadSnapshots(sensors);
        QList<LiveSensor> bus;
        for (qsizetype i = 0; i < sensors.size(); ++i)
            bus << LiveSensor{sensors[i], snaps[i]};
        // Every result carries its own line for the results list.
        for (const RestoreResult& r : RestoreFromBackup(backup, bus, request))
            Say(r.line);
        // Read again after writing, so the table and restore list show what the sensors hold now.
        m_report = CompareSnapshots(SnapshotsOf(backup), ReadSnapshots(sensors));
    } catch (const KestaError& e) {
        Say(tr("The restore stopped before any sensor was written: the bus failed (%1).")
                .arg(e.Description()));
    }
    // After a bus failure m_report was not replaced, so this redraws the previous comparison.
    ShowReport();
}

void frmBackupCompare::SaveCsv() {
    // The dialog opens in the backup folder.
    const QString path = Prompter::Current().SaveFileName(
        tr("Save Comparison"), QDir::fromNativeSeparators(txtFolder->text()),
        tr("CSV files (*.csv)"));
    if (path.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure
    // leaves any existing file as it was.
    QSaveFile file(path);
    // Rows are joined with CRLF and one more CRLF is added, so every row, the last included, ends
    // with a line break; the text is written as UTF-8.
    const QByteArray bytes = ComparisonCsv(m_report).join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
    // The checks stop at the first failure (open, a short write or commit), and its errorString is
    // reported.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        Say(tr("The comparison could not be saved: %1").arg(file.errorString()));
    else
        Say(tr("Comparison saved to %1").arg(QDir::toNativeSeparators(path)));
}
