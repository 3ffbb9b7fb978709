// Pulling a USB converter out and plugging it back in, as the program sees it through the link a
// port table names: the device it holds hangs up, the names vanish, and after plugging in the
// same link opens a new device behind which nothing else has changed.

#include "SimClient.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Checks both the target and the link itself, because QFileInfo::exists follows a symlink and
// reports false for one whose device is gone, so "gone" here means neither a device nor a dangling
// link is left behind.
bool Exists(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Sends one control line and records a non-fatal failure, naming the line and the reply, unless
// the reply starts with "ok". The reply is returned so callers can check what follows the "ok".
QString Ok(kestasim::SimBus& sim, const char* line) {
    const QString reply = sim.Control(QString::fromLatin1(line));
    EXPECT_TRUE(reply.startsWith(QLatin1String("ok"))) << line << ": " << reply.toStdString();
    return reply;
}

TEST(SimUnplug, InstrumentConverterComesBackBehindItsLink) {
    QTemporaryDir dir;
    kestasim::SimOptions o;
    o.fast = true;
    o.instrumentLink = dir.filePath(QStringLiteral("dataq"));
    kestasim::SimBus sim(o);
    QString error;
    ASSERT_TRUE(sim.Start(&error)) << error.toStdString();
    const QString oldDevice = sim.InstrumentDevicePath();
    // The link must already point at the device the simulator reports, or the checks after
    // unplugging would prove nothing.
    ASSERT_EQ(QFileInfo(o.instrumentLink).symLinkTarget(), oldDevice);

    SimClient held(o.instrumentLink);
    ASSERT_TRUE(held.IsOpen());
    // Reading back the same five bytes shows that the link reaches a live device before it is
    // pulled.
    held.Write("stop\r");
    ASSERT_EQ(held.Read(5, 1000ms), QByteArray("stop\r"));

    const QString unplugged = Ok(sim, "instrument unplug");
    EXPECT_TRUE(unplugged.contains(QLatin1String("unplugged"))) << unplugged.toStdString();
    EXPECT_TRUE(held.HungUp(2000ms)) << "the program holding the device must notice";
    EXPECT_FALSE(Exists(oldDevice));
    EXPECT_FALSE(Exists(o.instrumentLink));
    EXPECT_TRUE(sim.InstrumentDevicePath().isEmpty());
    // A fresh open through the link must fail, since the link itself is removed along with the
    // device.
    EXPECT_FALSE(SimClient(o.instrumentLink).IsOpen());

    const QString plugged = Ok(sim, "instrument plug");
    const QString newDevice = sim.InstrumentDevicePath();
    ASSERT_FALSE(newDevice.isEmpty());
    EXPECT_TRUE(plugged.contains(newDevice)) << plugged.toStdString();
    EXPECT_EQ(QFileInfo(o.instrumentLink).symLinkTarget(), newDevice);
    SimClient reopened(o.instrumentLink);
    ASSERT_TRUE(reopened.IsOpen());
    reopened.Write("start\r");
    // Asks for 32 bytes (five echoed command bytes plus 9 * 3 more) with a 2 s limit, and checks
    // only how the answer begins.
    const QByteArray answer = reopened.Read(5 + 9 * 3, 2000ms);
    EXPECT_TRUE(answer.startsWith("start\rsc")) << answer.toStdString();
    // The old handle stays hung up even though the same link now works, so plugging in opened a
    // new device.
    EXPECT_TRUE(held.HungUp(100ms)) << "the old device stays dead";
}

TEST(SimUnplug, BusConverterComesBackWithTheSensorsAsTheyWere) {
    QTemporaryDir dir;
    kestasim::SimOptions o;
    o.fast = true;
    o.link = dir.filePath(QStringLiteral("bus"));
    kestasim::SimBus sim(o);
    QString error;
    ASSERT_TRUE(sim.Start(&error)) << error.toStdString();
    const QString oldDevice = sim.DevicePath();

    SimClient held(o.link);
    ASSERT_TRUE(held.IsOpen());
    // Sensor 1's EEPROM byte 50 is set before the unplug so that it can be read back afterwards
    // through the new device.
    ASSERT_TRUE(held.WriteEeprom(1, 50, 123));

    Ok(sim, "link unplug");
    EXPECT_TRUE(held.HungUp(2000ms));
    EXPECT_FALSE(Exists(oldDevice));
    EXPECT_FALSE(Exists(o.link));
    EXPECT_TRUE(sim.DevicePath().isEmpty());
    EXPECT_TRUE(
        sim.Control(QStringLiteral("list")).contains(QLatin1String("bus converter: unplugged")));

    // Something else took the link's name meanwhile: plugging in is refused and changes nothing.
    {
        // The file is created in its own scope so it is closed before the plug is attempted.
        QFile squatter(o.link);
        ASSERT_TRUE(squatter.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(sim.Control(QStringLiteral("link plug")).startsWith(QLatin1String("error: ")));
    EXPECT_TRUE(sim.DevicePath().isEmpty());
    EXPECT_TRUE(sim.Control(QStringLiteral("link")).contains(QLatin1String("unplugged")));
    // The refused plug leaves the squatting regular file where it was; it is removed so the next
    // plug can succeed.
    EXPECT_TRUE(QFileInfo(o.link).isFile());
    ASSERT_TRUE(QFile::remove(o.link));

    Ok(sim, "link plug");
    ASSERT_FALSE(sim.DevicePath().isEmpty());
    EXPECT_EQ(QFileInfo(o.link).symLinkTarget(), sim.DevicePath());
    SimClient reopened(o.link);
    ASSERT_TRUE(reopened.IsOpen());
    // Command 104 reads EEPROM address 50; byte 3 of the reply carries the stored value.
    const auto r = reopened.Exchange(1, 104, 50, 0);
    ASSERT_TRUE(r);
    EXPECT_TRUE(ChecksumOk(*r));
    EXPECT_EQ((*r)[3], 123) << "the sensor kept its EEPROM";
}

TEST(SimUnplug, StartRefusesALinkPathThatIsNotALink) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bus"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    kestasim::SimOptions o;
    o.fast = true;
    o.link = path;
    kestasim::SimBus sim(o);
    QString error;
    // Start must fail rather than replace a regular file, name the path in its error, and leave
    // the file's contents untouched.
    EXPECT_FALSE(sim.Start(&error));
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep me"));
}

} // namespace
