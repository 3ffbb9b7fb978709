/*
 * Talks to the data-acquisition instrument over a serial port and turns its reply into one
 * averaged voltage. Opening first closes the port, then stores the number, even on failure, and
 * empties the receive buffer. ReadDataqChannel sends the command sequence through SendDataqCommand
 * and polls bytes into m_buffer through Receive until kReplyChars arrive or the time-out passes.
 * It then hands the bytes to ParseDataqRecords and DataqAverage. A byte that cannot be written
 * closes the port, and each later step checks IsOpen, which is how a lost device surfaces as "not
 * open". m_reading blocks a nested reading while events run during the wait.
 */
#include "core/DataqModule.h"

#include "base/DiagnosticLog.h"
#include "base/Wait.h"
#include "core/UserSelections.h"
#include "sensor/RoutineLog.h"

#include <QElapsedTimer>

namespace {
const QString kNotOpen = QStringLiteral("Dataq Comm Port did not open");
// Upper bound for the configured reply time, 60 seconds.
constexpr int kLongestReplyTimeoutMs = 60000;
} // namespace

DataqModule::DataqModule(std::unique_ptr<SerialPort> port)
    : m_port(std::move(port)), m_replyTimeoutMs(ConfiguredReplyTimeoutMs()) {}

// The setting is read as text and then as a number: "750" gives 750 ms, while "0", "abc" or
// "90000" give kDefaultReplyTimeoutMs.
int DataqModule::ConfiguredReplyTimeoutMs() {
    bool ok = false;
    const int ms =
        SelectionStore().value(QStringLiteral("CeTest/InstrumentReplyMs")).toString().toInt(&ok);
    return ok && ms >= 1 && ms <= kLongestReplyTimeoutMs ? ms : kDefaultReplyTimeoutMs;
}

DataqModule::~DataqModule() {
    CloseDataqPort();
}

bool DataqModule::OpenDataqPort(int portNumber, QString* error) {
    RoutineLog log("DataqModule.OpenDataqPort");
    // CloseDataqPort swallows any exception, so an open always goes on to the new attempt.
    CloseDataqPort();
    m_portNumber = portNumber;
    m_buffer.clear();
    QString why;
    // A number below 1 never reaches Open; the reason text is then filled in here instead of by
    // the port.
    if (portNumber < 1 || !m_port->Open(portNumber, &why)) {
        if (portNumber < 1)
            why = QStringLiteral("no port number is set for the instrument");
        LogDiagnostic(QStringLiteral("Dataq port %1 did not open: %2").arg(portNumber).arg(why));
        if (error)
            *error = QStringLiteral("Cannot Open Dataq Comm Port %1: %2").arg(portNumber).arg(why);
        return false;
    }
    return true;
}

void DataqModule::CloseDataqPort() {
    try {
        m_port->Close();
    } catch (...) {
    }
}

bool DataqModule::IsOpen() const {
    return m_port->IsOpen();
}

void DataqModule::SendDataqCommand(const QString& text) {
    if (!m_port->IsOpen())
        return;
    const QByteArray bytes = text.toLatin1() + '\r';
    for (const char c : bytes) {
        // The first byte the port refuses ends the command; the rest of the text and the carriage
        // return are not sent.
        if (!m_port->WriteByte(static_cast<uint8_t>(c))) {
            LogDiagnostic(QStringLiteral("Cannot write to Dataq Comm Port %1").arg(m_portNumber));
            CloseDataqPort();
            return;
        }
    }
}

// Example: channel 0 at gain 2 gives 2 × 256 + 0 = 512 = hex "200", padded to "000200", of which
// right(3) leaves "200". Only the lowest three hex digits are kept.
QString DataqModule::ScanListCommand(int channel, int gain) {
    const QString code =
        QStringLiteral("000") + QString::number(gain * 256 + channel, 16).toUpper();
    return QStringLiteral("slist 0 x") + code.right(3);
}

void DataqModule::Receive() {
    while (m_port->IsOpen() && m_port->BytesWaiting() > 0) {
        // A negative result means no byte, so draining stops even if BytesWaiting said otherwise.
        const int b = m_port->ReadByte();
        if (b < 0)
            break;
        m_buffer.append(static_cast<char>(b));
    }
}

DataqReading DataqModule::ReadDataqChannel(int channel, int gain) {
    RoutineLog log("DataqModule.ReadDataqChannel");
    DataqReading r;
    if (m_reading) {
        // Window events run inside the wait below; a second reading must not start in them.
        r.problem = QStringLiteral("The instrument is busy with another reading");
        return r;
    }
    m_reading = true;
    // Its destructor clears m_reading on every return below, early ones included.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_reading};

    // The first command doubles as the port check: had a byte failed to write, the port is now
    // closed.
    SendDataqCommand(QStringLiteral("float"));
    if (!m_port->IsOpen()) {
        r.problem = kNotOpen;
        return r;
    }
    SendDataqCommand(QStringLiteral("stop"));
    SendDataqCommand(QStringLiteral("slist 1 xffff"));
    // Emptying both the port input and the buffer keeps records from an earlier stream out of this
    // reading.
    if (m_port->IsOpen())
        m_port->DiscardInput();
    m_buffer.clear();
    SendDataqCommand(ScanListCommand(channel, gain));
    SendDataqCommand(QStringLiteral("srate 750"));
    SendDataqCommand(QStringLiteral("start"));

    QElapsedTimer waited;
    waited.start();
    bool timedOut = false;
    // Ends as soon as kReplyChars characters are held. A closed port also ends the wait, but it is
    // reported as "not open" below rather than as a time-out.
    for (;;) {
        Receive();
        if (m_buffer.size() >= kReplyChars)
            break;
        if (!m_port->IsOpen() || waited.elapsed() >= m_replyTimeoutMs) {
            timedOut = true;
            break;
        }
        ProcessEventsBriefly();
    }
    // Sent on every exit from the wait, so the instrument stops streaming even after a time-out.
    SendDataqCommand(QStringLiteral("stop"));
    const QByteArray reply = m_buffer;
    m_buffer.clear();

    if (!m_port->IsOpen()) {
        r.problem = kNotOpen;
        return r;
    }
    if (timedOut) {
        // How far a slow instrument got tells a short limit from a silent instrument.
        r.problem = QStringLiteral("No reply from the instrument on port %1 within %2 ms (%3 of "
                                   "%4 characters, %5 records had arrived)")
                        .arg(m_portNumber)
                        .arg(m_replyTimeoutMs)
                        .arg(reply.size())
                        .arg(kReplyChars)
                        .arg(ParseDataqRecords(reply).size());
        LogDiagnostic(r.problem);
        return r;
    }
    const QList<double> numbers = ParseDataqRecords(reply);
    const std::optional<double> average = DataqAverage(numbers, &r.valuesRead);
    if (!average) {
        r.problem = QStringLiteral("The instrument's reply on channel %1 held %2 readings, too "
                                   "few to average")
                        .arg(channel)
                        .arg(numbers.size());
        LogDiagnostic(r.problem);
        return r;
    }
    r.ok = true;
    r.volts = *average;
    return r;
}
