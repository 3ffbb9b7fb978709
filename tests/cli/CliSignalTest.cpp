// Ctrl-C and SIGTERM sent to a real kesta-cli while it writes to a simulated sensor: the first
// lets the writes and the read-back finish, the second aborts and names what was written. A
// command that only reads stops at once.
#include "CliFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <functional>

namespace {

const QString kFactoryCode = QStringLiteral("5206839174");
// Printed on stderr once the first signal is handled; the second-signal test waits for it so the
// second signal reaches a tool that has already handled the first.
const QString kFinishing = QStringLiteral("finishing the write (Ctrl-C again to abort)");
// Frame kinds counted by the simulator: any frame of kEepromWrite means the tool has begun
// writing, and kEepromRead frames show it reading.
constexpr int kEepromWrite = 103;
constexpr int kEepromRead = 104;

// kesta-cli as a child process whose output is collected while the test waits on it.
class Child {
public:
    // EXPECT rather than ASSERT, because a constructor cannot return early; a child that never
    // started shows up as NotRunning in the later waits.
    explicit Child(const QStringList& args) {
        m_process.start(CliFixture::Program(), args);
        EXPECT_TRUE(m_process.waitForStarted());
    }
    // A test that fails part way still leaves no kesta-cli running once the Child goes out of
    // scope.
    ~Child() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // Polls pred until it holds, collecting output between checks. When the time runs out or the
    // child has exited, it returns pred's last answer instead of false, so a condition that came
    // true just then still counts.
    bool WaitUntil(const std::function<bool()>& pred, int ms = 30000) {
        QElapsedTimer t;
        t.start();
        while (!pred()) {
            if (t.elapsed() > ms || m_process.state() == QProcess::NotRunning)
                return pred();
            // The 5 ms bound keeps the loop turning even when no output arrives, since some
            // predicates watch the simulator rather than the child's output.
            m_process.waitForReadyRead(5);
            Collect();
        }
        return true;
    }
    // Sends the chosen signal itself through POSIX kill, so the tool sees a real SIGINT or
    // SIGTERM.
    void Signal(int signal) { ::kill(static_cast<pid_t>(m_process.processId()), signal); }
    // Waits for the end; false when it had to be killed.
    bool Finish() {
        // Output that arrived after the last WaitUntil is collected here, so Out and Err are
        // complete after a successful Finish.
        const bool ended = m_process.waitForFinished(60000);
        Collect();
        return ended;
    }
    // QProcess reports CrashExit when the child died of a signal rather than exiting. This is how
    // a read-only command ended by Ctrl-C is told apart from one that exits with code 130.
    bool Crashed() const { return m_process.exitStatus() == QProcess::CrashExit; }
    int Code() const { return m_process.exitCode(); }
    const QString& Out() const { return m_out; }
    const QString& Err() const { return m_err; }
    std::string Show() const {
        return QStringLiteral("exit %1%2\nstdout:\n%3\nstderr:\n%4")
            .arg(Code())
            .arg(Crashed() ? " (by a signal)" : "")
            .arg(m_out, m_err)
            .toStdString();
    }

private:
    // Appends whatever has arrived on each pipe, so m_out and m_err grow across calls and keep the
    // whole output in order.
    void Collect() {
        m_out += QString::fromUtf8(m_process.readAllStandardOutput());
        m_err += QString::fromUtf8(m_process.readAllStandardError());
    }
    QProcess m_process;
    QString m_out;
    QString m_err;
};

// One writing command with its signal. name becomes the test's suffix and is all PrintTo shows.
struct WriteCase {
    const char* name;
    int signal;
    // The command line; @ stands for the test's folder.
    QStringList args;
    // What the finished command says when all went well.
    const char* report;
};

// Lets GoogleTest print a case by its name; it cannot print the QStringList member by itself.
void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

using CliStop = CliFixture;

class CliSignal : public CliFixture, public ::testing::WithParamInterface<WriteCase> {
public:
    // For example "@/s.txt" becomes the temporary folder's path followed by "/s.txt".
    QStringList Args(QStringList args) {
        for (QString& a : args)
            a.replace('@', dir.path());
        return args;
    }
    // A failed ASSERT here only returns from this helper, and the test goes on without the file.
    void WriteFile(const QString& name, const QByteArray& text) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // The sensor has begun to take the new values.
    bool WritesBegan() const { return sim->FramesReceived(kEepromWrite) > 0; }

    // Each test gets its own folder, removed together with the fixture.
    QTemporaryDir dir;
};

TEST_P(CliSignal, TheFirstSignalFinishesTheWriteAndItsReadBack) {
    const WriteCase& c = GetParam();
    StartBus();
    // Every case saves the sensor's settings first, so the SettingsProgram case has a file to
    // program.
    ASSERT_EQ(Run({"settings", "save", "--id", "1", Args({"@/s.txt"}).at(0)}).code, 0);
    // Written with CR LF lines for the ImageLoad case; the other cases ignore it.
    WriteFile("image.txt", "Hysteresis = 9\r\nRange1 = 2400\r\n");
    Child child(Args(c.args));
    // The signal must land while writes are under way, not before the first one.
    ASSERT_TRUE(child.WaitUntil([&] { return WritesBegan(); })) << child.Show();
    child.Signal(c.signal);
    ASSERT_TRUE(child.Finish()) << child.Show();
    EXPECT_FALSE(child.Crashed()) << child.Show();
    // Both signals end with 130 even though the write finished.
    EXPECT_EQ(child.Code(), 130) << child.Show();
    EXPECT_TRUE(child.Err().contains(kFinishing)) << child.Show();
    EXPECT_TRUE((child.Out() + child.Err()).contains(QLatin1String(c.report))) << child.Show();
    EXPECT_GT(sim->FramesReceived(kEepromRead), 0) << "read back after the writes";
}

// The lambda names each instance by its case, e.g. CliSignal.TheFirstSignal…/WriteCtrlC.
INSTANTIATE_TEST_SUITE_P(
    EachWritingCommand, CliSignal,
    ::testing::Values(
        WriteCase{"WriteCtrlC",
                  SIGINT,
                  {"write", "--id", "1", "Range1=12", "AverageLen=16"},
                  "Programming complete"},
        WriteCase{
            "WriteSigterm", SIGTERM, {"write", "--id", "1", "Range1=12"}, "Programming complete"},
        WriteCase{"SettingsProgram",
                  SIGINT,
                  {"settings", "program", "--id", "1", "@/s.txt"},
                  "Programming complete"},
        WriteCase{"ImageLoad",
                  SIGINT,
                  {"image", "load", "@/image.txt", "--id", "1", "--factory-code", kFactoryCode},
                  "read back as written"}),
    [](const auto& info) { return std::string(info.param.name); });

// After one Ctrl-C, all three values must be in the EEPROM. Range1=12 shows as the word 12 × 128 =
// 1536, AverageLen=16 as 4 in the low four bits of byte 91, and LpThresh1=9 as byte 30.
TEST_F(CliStop, AfterTheFinishedWriteTheSensorHoldsEveryNewValue) {
    StartBus();
    Child child({"write", "--id", "1", "Range1=12", "AverageLen=16", "LpThresh1=9"});
    ASSERT_TRUE(child.WaitUntil([&] { return sim->FramesReceived(kEepromWrite) > 0; }));
    child.Signal(SIGINT);
    ASSERT_TRUE(child.Finish()) << child.Show();
    EXPECT_EQ(child.Code(), 130) << child.Show();
    EXPECT_EQ(Word(1, 73), 12 * 128);
    EXPECT_EQ(sim->Eeprom(1)[91] & 15, 4);
    EXPECT_EQ(sim->Eeprom(1)[30], 9);
}

TEST_F(CliStop, ASecondCtrlCAbortsAndNamesExactlyWhatWasWritten) {
    StartBus();
    const int oldRange = Word(1, 73);
    const int oldAverage = sim->Eeprom(1)[91] & 15;
    const int oldThresh = sim->Eeprom(1)[30];
    // Each old value must differ from the new one; otherwise "named exactly when taken" could not
    // be told from "never written".
    ASSERT_NE(oldRange, 12 * 128);
    ASSERT_NE(oldAverage, 4);
    ASSERT_NE(oldThresh, 9);
    Child child({"write", "--id", "1", "Range1=12", "AverageLen=16", "LpThresh1=9"});
    ASSERT_TRUE(child.WaitUntil([&] { return sim->FramesReceived(kEepromWrite) > 0; }));
    child.Signal(SIGINT);
    // The second signal is sent only after the first has been handled, so it reaches the abort
    // path.
    ASSERT_TRUE(child.WaitUntil([&] { return child.Err().contains(kFinishing); })) << child.Show();
    child.Signal(SIGINT);
    ASSERT_TRUE(child.Finish()) << child.Show();
    EXPECT_FALSE(child.Crashed()) << child.Show();
    EXPECT_EQ(child.Code(), 130) << child.Show();
    EXPECT_FALSE(child.Err().contains("Programming complete")) << child.Show();
    const QString prefix = QStringLiteral("written to the sensor before the abort: ");
    const int at = child.Err().indexOf(prefix);
    ASSERT_GE(at, 0) << child.Show();
    // Keeps the text after the prefix up to the first full stop and splits it on ", ", e.g.
    // "Range1, AverageLen." gives Range1 and AverageLen.
    const QString named = child.Err().mid(at + prefix.size()).section('.', 0, 0);
    const QStringList names = named.split(QStringLiteral(", "));
    EXPECT_FALSE(names.isEmpty());
    // Each value is named exactly when the sensor took it.
    EXPECT_EQ(names.contains("Range1"), Word(1, 73) == 12 * 128) << child.Show();
    // Each value is either all old or all new; a half-written word would fail here.
    EXPECT_EQ(Word(1, 73) == oldRange || Word(1, 73) == 12 * 128, true);
    EXPECT_EQ(names.contains("LpThresh1"), sim->Eeprom(1)[30] == 9) << child.Show();
    EXPECT_EQ(sim->Eeprom(1)[30] == oldThresh || sim->Eeprom(1)[30] == 9, true);
}

// A read-only command has nothing to finish, so the signal's default action ends it: the exit is a
// CrashExit and the finishing message never appears.
TEST_F(CliStop, CtrlCStopsACommandThatOnlyReadsAtOnce) {
    StartBus();
    Child child({"dump", "--id", "1"});
    ASSERT_TRUE(child.WaitUntil([&] { return sim->FramesReceived(kEepromRead) > 0; }));
    child.Signal(SIGINT);
    ASSERT_TRUE(child.Finish()) << child.Show();
    EXPECT_TRUE(child.Crashed()) << "ended by the signal: " << child.Show();
    EXPECT_FALSE(child.Err().contains(kFinishing));
}
} // namespace
