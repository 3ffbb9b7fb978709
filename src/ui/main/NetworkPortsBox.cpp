/*
 * An editor for the stored network ports: a read-only table lists them, fields below edit one, and
 * buttons save, remove or time a connection. Fill loads the table from NetworkPorts. Picking a row
 * copies its values into the fields through ShowRow. Save builds an address text from the fields,
 * parses it, stores it and refills the table. Measure times a TCP connect to the host and port in
 * the fields and offers an allowance derived from it, which only Save keeps. portChosen carries
 * the port number whenever a row is picked or a port is saved.
 */
#include "ui/main/NetworkPortsBox.h"

#include "link/NetworkPorts.h"
#include "link/NetworkSerialPort.h"
#include "ui/main/DigitKeyFilter.h"
#include "ui/main/MainWindowHooks.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTcpSocket>
#include <QVBoxLayout>
#include <cmath>

namespace {
// Empty text, text that is not a number, or a number too large for int all give 0, so
// "99999999999" reads as 0.
int Number(const QLineEdit* box) {
    bool ok = false;
    const int n = box->text().trimmed().toInt(&ok);
    return ok ? n : 0;
}

// The DigitKeyFilter lets only digits and backspace be typed, so typed text carries no sign.
QLineEdit* DigitBox(QWidget* parent, const char* name, const QString& tip) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setToolTip(tip);
    DigitKeyFilter::Install(box);
    return box;
}
} // namespace

NetworkPortsBox::NetworkPortsBox(MainWindowHooks& hooks, QWidget* parent)
    : QGroupBox(tr("Network Ports (device server or ser2net)"), parent), m_hooks(hooks) {
    setObjectName(QStringLiteral("fraNetworkPorts"));

    // Five read-only columns with one row selected at a time; the host column takes the spare
    // width and the others fit their contents.
    grdNetworkPorts = new QTableWidget(0, 5, this);
    grdNetworkPorts->setObjectName(QStringLiteral("grdNetworkPorts"));
    grdNetworkPorts->setHorizontalHeaderLabels(
        {tr("Port"), tr("Host"), tr("TCP Port"), tr("Mode"), tr("Allowance ms")});
    grdNetworkPorts->verticalHeader()->hide();
    grdNetworkPorts->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdNetworkPorts->setSelectionMode(QAbstractItemView::SingleSelection);
    grdNetworkPorts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdNetworkPorts->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grdNetworkPorts->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grdNetworkPorts->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grdNetworkPorts->setWordWrap(false);
    grdNetworkPorts->setMinimumSize(460, 80);
    grdNetworkPorts->setMaximumHeight(120);

    txtNetPortNumber =
        DigitBox(this, "txtNetPortNumber", tr("The port number the bus is known by"));
    txtNetHost = new QLineEdit(this);
    txtNetHost->setObjectName(QStringLiteral("txtNetHost"));
    txtNetHost->setPlaceholderText(tr("host name or address"));
    txtNetTcpPort = DigitBox(this, "txtNetTcpPort", tr("The TCP port the server listens on"));
    cboNetMode = new QComboBox(this);
    cboNetMode->setObjectName(QStringLiteral("cboNetMode"));
    cboNetMode->addItems({tr("Raw TCP"), tr("RFC 2217 (Telnet)")});
    cboNetMode->setToolTip(tr("Raw: the server fixes the line at 19200,8,N,1. RFC 2217: this "
                              "program sets the line itself."));
    txtNetAllowance = DigitBox(this, "txtNetAllowance",
                               tr("Extra time each answer is given for the network's round trip"));
    txtNetAllowance->setText(QStringLiteral("0"));

    cmdNetSave = new QPushButton(tr("&Save Network Port"), this);
    cmdNetSave->setObjectName(QStringLiteral("cmdNetSave"));
    cmdNetRemove = new QPushButton(tr("Re&move"), this);
    cmdNetRemove->setObjectName(QStringLiteral("cmdNetRemove"));
    cmdNetMeasure = new QPushButton(tr("Measure &Connect Time"), this);
    cmdNetMeasure->setObjectName(QStringLiteral("cmdNetMeasure"));
    lblNetStatus = new QLabel(this);
    lblNetStatus->setObjectName(QStringLiteral("lblNetStatus"));
    lblNetStatus->setWordWrap(true);
    lblNetStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(tr("Port:"), this), 0, 0);
    fields->addWidget(txtNetPortNumber, 0, 1);
    fields->addWidget(new QLabel(tr("Host:"), this), 0, 2);
    fields->addWidget(txtNetHost, 0, 3);
    fields->addWidget(new QLabel(tr("TCP port:"), this), 1, 0);
    fields->addWidget(txtNetTcpPort, 1, 1);
    fields->addWidget(new QLabel(tr("Mode:"), this), 1, 2);
    fields->addWidget(cboNetMode, 1, 3);
    fields->addWidget(new QLabel(tr("Allowance (ms):"), this), 2, 0);
    fields->addWidget(txtNetAllowance, 2, 1);
    fields->setColumnStretch(3, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdNetMeasure);
    buttons->addStretch();
    buttons->addWidget(cmdNetSave);
    buttons->addWidget(cmdNetRemove);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grdNetworkPorts);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->addWidget(lblNetStatus);

    // The table is filled before the port field is set. The field starts at
    // NetworkPorts::FreeNumber(), so saving without picking a row uses that number.
    Fill();
    txtNetPortNumber->setText(QString::number(NetworkPorts::FreeNumber()));
    // Only the new row from currentCellChanged is used.
    connect(grdNetworkPorts, &QTableWidget::currentCellChanged, this,
            [this](int row) { ShowRow(row); });
    connect(cmdNetSave, &QPushButton::clicked, this, &NetworkPortsBox::Save);
    connect(cmdNetRemove, &QPushButton::clicked, this, &NetworkPortsBox::Remove);
    // The connect waits with the window's events running, so it is a job like any other on the
    // bus: it never starts inside one.
    connect(cmdNetMeasure, &QPushButton::clicked, this, [this] {
        m_hooks.RunBusJob(this, QStringLiteral("measure connect time"), [this] { Measure(); });
    });
}

void NetworkPortsBox::Fill() {
    // The table is rebuilt from scratch in the order Numbers() gives. A stored number whose
    // address cannot be read shows "(not usable)" with empty cells.
    grdNetworkPorts->setRowCount(0);
    for (int n : NetworkPorts::Numbers()) {
        const std::optional<NetworkAddress> a = NetworkPorts::AddressOf(n);
        const int row = grdNetworkPorts->rowCount();
        grdNetworkPorts->insertRow(row);
        const QStringList cells = {
            QString::number(n), a ? a->host : tr("(not usable)"),
            a ? QString::number(a->port) : QString(),
            a ? (a->mode == NetworkAddress::Mode::Raw ? tr("Raw") : tr("RFC 2217")) : QString(),
            a ? QString::number(a->allowanceMs) : QString()};
        for (int c = 0; c < cells.size(); ++c)
            grdNetworkPorts->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
}

void NetworkPortsBox::ShowRow(int row) {
    // A row of -1, given when no cell is current, is ignored.
    if (row < 0 || row >= grdNetworkPorts->rowCount())
        return;
    const int n = grdNetworkPorts->item(row, 0)->text().toInt();
    txtNetPortNumber->setText(QString::number(n));
    // For a port with no usable address only the number field changes and the other fields keep
    // what they held, yet portChosen is still emitted.
    if (const std::optional<NetworkAddress> a = NetworkPorts::AddressOf(n)) {
        txtNetHost->setText(a->host);
        txtNetTcpPort->setText(QString::number(a->port));
        cboNetMode->setCurrentIndex(a->mode == NetworkAddress::Mode::Raw ? 0 : 1);
        txtNetAllowance->setText(QString::number(a->allowanceMs));
    }
    emit portChosen(n);
}

void NetworkPortsBox::Status(const QString& text, bool bad) {
    lblNetStatus->setText(text);
    // Problems show in dark red; an empty style returns the label to its normal colour.
    lblNetStatus->setStyleSheet(bad ? QStringLiteral("color: #b00000;") : QString());
}

void NetworkPortsBox::Save() {
    const int n = Number(txtNetPortNumber);
    // The fields are put together as an address and read back through the one parser, so a
    // host with anything but a host's characters is refused rather than stored.
    const QString text = (cboNetMode->currentIndex() == 0 ? QStringLiteral("tcp://")
                                                          : QStringLiteral("rfc2217://")) +
                         (txtNetHost->text().trimmed().contains(QLatin1Char(':'))
                              ? QLatin1Char('[') + txtNetHost->text().trimmed() + QLatin1Char(']')
                              : txtNetHost->text().trimmed()) +
                         QLatin1Char(':') + txtNetTcpPort->text().trimmed() +
                         QStringLiteral("?allowance=") + QString::number(Number(txtNetAllowance));
    QString why;
    const std::optional<NetworkAddress> address = NetworkAddress::Parse(text, &why);
    // Parse and Store both report through why. On success the table is refilled, the parsed
    // address is shown and portChosen announces the port.
    if (!address || !NetworkPorts::Store(n, *address, &why)) {
        Status(tr("Not saved: %1.").arg(why), true);
        return;
    }
    Fill();
    Status(tr("Port %1 is %2.").arg(n).arg(address->ToString()), false);
    emit portChosen(n);
}

void NetworkPortsBox::Remove() {
    const int n = Number(txtNetPortNumber);
    // Only a port that IsNetwork accepts is removed; the fields keep their values afterwards.
    if (!NetworkPorts::IsNetwork(n)) {
        Status(tr("Port %1 is not a network port; nothing was removed.").arg(n), true);
        return;
    }
    NetworkPorts::Remove(n);
    Fill();
    Status(tr("Network port %1 removed.").arg(n), false);
}

void NetworkPortsBox::Measure() {
    NetworkAddress a;
    a.host = txtNetHost->text().trimmed();
    // Port text above 65535 is clamped to 65535, and bad text becomes 0; Parse then judges the
    // host and port together.
    a.port = static_cast<quint16>(std::clamp(Number(txtNetTcpPort), 0, 65535));
    QString why;
    // Only the host and port are checked and measured; the mode and allowance fields play no part.
    if (!NetworkAddress::Parse(QStringLiteral("tcp://") + a.HostAndPort(), &why)) {
        Status(tr("Cannot measure: %1.").arg(why), true);
        return;
    }
    Status(tr("Connecting to %1 ...").arg(a.HostAndPort()), false);
    QTcpSocket socket;
    // The time covers the whole Connect call, which is limited to kConnectTimeoutMs.
    QElapsedTimer t;
    t.start();
    if (!NetworkSerialPort::Connect(socket, a, NetworkSerialPort::kConnectTimeoutMs, &why)) {
        Status(tr("Cannot connect: %1.").arg(why), true);
        return;
    }
    const qint64 ms = t.elapsed();
    // The socket is closed at once; nothing is sent.
    socket.abort();
    // A connect is one round trip; an answer needs one more on top of the link's own time-out,
    // with half again for the network's moods, in steps of 5 ms.
    const int offered = ms < 2 ? 0 : static_cast<int>(std::ceil(ms * 1.5 / 5.0) * 5);
    // Example: 23 ms × 1.5 = 34.5, divided by 5 is 6.9, rounded up to 7, times 5 gives 35 ms; 2 ms
    // gives 5 ms, and under 2 ms gives 0. The field is filled, but nothing is stored until Save.
    txtNetAllowance->setText(QString::number(offered));
    Status(
        tr("Connected in %1 ms; allowance %2 ms offered (Save to keep it).").arg(ms).arg(offered),
        false);
}
