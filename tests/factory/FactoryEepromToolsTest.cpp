// The factory window's EEPROM tools against a simulated sensor: what they refuse sends nothing,
// what they accept lands in the sensor and is shown as read back.

#include "FactoryWindowFixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <chrono>
#include <thread>

namespace {

// Each test opens the factory window through OpenFactory, which leaves it shown with its opening
// read done, the status poll held and the simulator's counters cleared. The test then types into
// the window's boxes and clicks with Click, which waits until every job the click started has
// ended. It checks the simulator's bytes, the frames it received by command number, and the boxes
// and result text the window showed. kOneSensor seeds known bytes so the opening read has values
// to display.
const QString kOneSensor =
    R"({"sensors": [{"id": 1, "code": 102, "firmware": 72, "target": "48 in",
        "eeprom": {"200": 11, "205": 66, "211": 99, "110": 57, "111": 48, "112": 0, "113": 0}}]})";
// Tag 4 is the target of the serial-number test and tag 1 is the bystander whose bytes must stay
// untouched.
const QString kTwoSensors =
    R"({"sensors": [{"id": 1, "code": 102, "firmware": 72, "target": "48 in"},
                    {"id": 4, "code": 101, "firmware": 65, "target": "60 in"}]})";

class FactoryEepromTools : public FactoryWindowFixture {};

TEST_F(FactoryEepromTools, OpeningShowsTheSensorAndTheBytesAt200) {
    OpenFactory(kOneSensor);
    // Only the prefix is pinned; whatever follows "[0." may vary.
    EXPECT_TRUE(
        factory->lblSwVerWithRev->text().startsWith(QStringLiteral("SW Ver: 2.05, Rev: 0  [0.")));
    // Bytes 110 and 111 of kOneSensor combine low byte first: 57 + 256 × 48 = 12345, the number
    // the label must show.
    EXPECT_EQ(factory->lblManufacturingNumber->text(),
              QStringLiteral("Manufacturing Number for ID Tag 1 = %1").arg(57 + 256 * 48));
    EXPECT_TRUE(
        factory->lblPartNumber->text().startsWith(QStringLiteral("Part Number for ID Tag 1 = ")));
    // Text1 holds the twelve bytes from address 200 on, so indexes 0, 5 and 11 show the seeded
    // bytes 200, 205 and 211.
    EXPECT_EQ(factory->Text1[0]->text(), QStringLiteral("11"));
    EXPECT_EQ(factory->Text1[5]->text(), QStringLiteral("66"));
    EXPECT_EQ(factory->Text1[11]->text(), QStringLiteral("99"));
    EXPECT_TRUE(factory->fraCalibrate->title().endsWith(QStringLiteral("Sensor ID Tag 1")));
    // OpenFactory calls HoldStatusPoll(true); this confirms the timer stayed stopped through the
    // opening read.
    EXPECT_FALSE(window->tmrUpdateStatus->isActive()) << "the poll is held while the bench is open";
}

TEST_F(FactoryEepromTools, AnErasedManufacturingNumberIsCalledInvalid) {
    // With all four bytes 110 to 113 at 255, the label reports the number as invalid and prints
    // 2147483647.
    OpenFactory(QStringLiteral(R"({"sensors": [{"id": 1, "code": 102, "firmware": 72,
        "eeprom": {"110": 255, "111": 255, "112": 255, "113": 255}}]})"));
    EXPECT_EQ(factory->lblManufacturingNumber->text(),
              QStringLiteral("Manufacturing Number Error: Manufacturing Number for ID Tag 1 is "
                             "invalid (2147483647)."));
}

TEST_F(FactoryEepromTools, RefusedWritesSendNothing) {
    OpenFactory(kOneSensor);
    // Each case names a tool's button and boxes, the texts typed into them, and the start of the
    // title of the one box the refusal must show.
    const struct {
        QPushButton* button;
        QLineEdit* address;
        QLineEdit* data;
        const char* address_;
        const char* data_;
        const char* title;
    } cases[] = {
        {factory->cmdWriteEE, factory->txtWriteEEAdr, factory->txtWriteEEdata, "296", "1",
         "Incorect Address"},
        {factory->cmdWriteEE, factory->txtWriteEEAdr, factory->txtWriteEEdata, "40", "3",
         "You had to pick the ONE address that this doesn't cover"},
        {factory->cmdWriteEE, factory->txtWriteEEAdr, factory->txtWriteEEdata, "150", "256",
         "Number Too Big"},
        {factory->cmdWriteEE, factory->txtWriteEEAdr, factory->txtWriteEEdata, "150", "-1",
         "Negative Numbers Not Supported"},
        {factory->cmdWriteEE2, factory->txtWriteEEAdr2, factory->txtWriteEEdata2, "39", "1",
         "You had to pick the ONE address that this doesn't cover"},
        {factory->cmdWriteEE4, factory->txtWriteEEAdr4, factory->txtWriteEEdata4, "253", "1",
         "Incorect Address"},
        {factory->cmdWriteEE4, factory->txtWriteEEAdr4, factory->txtWriteEEdata4, "37", "1",
         "You had to pick the ONE address that this doesn't cover"},
    };
    // Snapshot taken before any click, so the end proves that no byte changed, not just that no
    // frame arrived.
    const auto before = sim->Eeprom(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.address_) + " <- " + c.data_);
        c.address->setText(QString::fromLatin1(c.address_));
        c.data->setText(QString::fromLatin1(c.data_));
        Click(c.button);
        const QStringList boxes = Boxes();
        // Boxes() clears its list on each call, so each click must raise exactly one box; none, or
        // a second one, fails here.
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].startsWith(QString::fromLatin1(c.title))) << boxes[0].toStdString();
    }
    // No frame with command 103 or 126 reached the simulator across all seven refusals.
    EXPECT_EQ(sim->FramesReceived(103), 0);
    EXPECT_EQ(sim->FramesReceived(126), 0);
    EXPECT_EQ(sim->Eeprom(1), before);
}

TEST_F(FactoryEepromTools, AcceptedWritesLandAndAreReadBackIntoTheReadBoxes) {
    OpenFactory(kOneSensor);
    factory->txtWriteEEAdr->setText(QStringLiteral("150"));
    factory->txtWriteEEdata->setText(QStringLiteral("77"));
    Click(factory->cmdWriteEE);
    // The write lands, then the window reads the byte back into the read boxes, so both the
    // address and the value appear there.
    EXPECT_EQ(sim->Eeprom(1)[150], 77);
    EXPECT_EQ(factory->txtReadEEadr->text(), QStringLiteral("150"));
    EXPECT_EQ(factory->txtReadEEdata->text(), QStringLiteral("77"));
    // OpenFactory reset the counters, so this 1 is the single command 126 sent ahead of the one
    // byte.
    EXPECT_EQ(sim->FramesReceived(126), 1) << "the maintenance command before the byte";

    factory->txtWriteEEAdr4->setText(QStringLiteral("160"));
    // Stored low byte first, so address 160 receives 0x78 and address 163 receives 0x12.
    factory->txtWriteEEdata4->setText(QStringLiteral("305419896")); // 0x12345678
    Click(factory->cmdWriteEE4);
    const auto e = sim->Eeprom(1);
    EXPECT_EQ(e[160], 0x78);
    EXPECT_EQ(e[163], 0x12);
    EXPECT_EQ(factory->txtReadEEdata4->text(), QStringLiteral("305419896"));
    // Four more bytes, each preceded by its own command 126: 1 + 4 = 5.
    EXPECT_EQ(sim->FramesReceived(126), 5) << "one before every byte";
    EXPECT_TRUE(Boxes().isEmpty());
}

TEST_F(FactoryEepromTools, TheTwelveBoxesGoAllOrNothing) {
    OpenFactory(kOneSensor);
    // Boxes 0 to 11 get 100 to 111, matching bytes 200 to 211.
    for (int i = 0; i < 12; ++i)
        factory->Text1[size_t(i)]->setText(QString::number(100 + i));
    // One value over 255 in box 7 must stop the whole batch: no write frame at all and exactly one
    // box.
    factory->Text1[7]->setText(QStringLiteral("300"));
    Click(factory->cmdWriteManyEE);
    EXPECT_EQ(sim->FramesReceived(103), 0);
    ASSERT_EQ(Boxes().size(), 1);

    // With box 7 back in range, all twelve values are written and the result text says they were
    // verified by reading back.
    factory->Text1[7]->setText(QStringLiteral("107"));
    Click(factory->cmdWriteManyEE);
    const auto e = sim->Eeprom(1);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(e[size_t(200 + i)], 100 + i);
    EXPECT_TRUE(factory->LastResult().contains(QStringLiteral("all read back as written")));
}

TEST_F(FactoryEepromTools, TheSerialNumberGoesOnlyToOneSensorOnTheBus) {
    OpenFactory(kTwoSensors);
    factory->txtSN->setText(QStringLiteral("123456"));
    // Each of these tags is refused with one box, and none of them may send a write.
    for (const char* tag : {"", "0", "33", "7", "x"}) {
        SCOPED_TRACE(tag);
        factory->txtIDforSN->setText(QString::fromLatin1(tag));
        Click(factory->cmdProgramSN);
        EXPECT_EQ(Boxes().size(), 1);
    }
    EXPECT_EQ(sim->FramesReceived(103), 0) << "0 would have reached every sensor";

    factory->txtIDforSN->setText(QStringLiteral("4"));
    // A valid tag with a negative serial number is refused as well.
    factory->txtSN->setText(QStringLiteral("-5"));
    Click(factory->cmdProgramSN);
    EXPECT_EQ(Boxes().size(), 1);
    EXPECT_EQ(sim->FramesReceived(103), 0);

    factory->txtSN->setText(QStringLiteral("123456"));
    Click(factory->cmdProgramSN);
    const auto e = sim->Eeprom(4);
    // The serial number sits low byte first in bytes 1 to 3 of tag 4: 64 + 256 × 226 + 65536 × 1 =
    // 123456.
    EXPECT_EQ(e[1] + 256 * e[2] + 65536 * e[3], 123456);
    // Tag 1's same bytes must not hold the number, so the write reached only tag 4.
    EXPECT_NE(sim->Eeprom(1)[1] + 256 * sim->Eeprom(1)[2] + 65536 * sim->Eeprom(1)[3], 123456);
    EXPECT_TRUE(factory->LastResult().contains(QStringLiteral("ID Tag 4 and read back")));
}

TEST_F(FactoryEepromTools, AnImageFileProgramsItsValuesOrNothing) {
    OpenFactory(kOneSensor);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("image.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The lines use CRLF and include a comment line, a trailing comment, two named fields and one
    // ADDRESS_n line: three values in all. Range1 is checked as the two-byte word at 73, and
    // Hysteresis as byte 90.
    f.write("# bench image\r\nRange1 = 2400  # span\r\nHysteresis = 9\r\nADDRESS_170 = 5\r\n");
    f.close();
    factory->txtSettingsFilePath->setText(path);
    Click(factory->btnLoadEeepromFromFile);
    EXPECT_EQ(Word(73), 2400);
    EXPECT_EQ(sim->Eeprom(1)[90], 9);
    EXPECT_EQ(sim->Eeprom(1)[170], 5);
    EXPECT_TRUE(factory->LastResult().contains(QStringLiteral("3 values programmed")));
    EXPECT_TRUE(factory->LastResult().contains(QStringLiteral("all read back as written")));

    // One bad line anywhere: nothing at all.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The third line's value 3x doesn't parse, and the whole file is refused, so the two good
    // lines before it don't land either.
    f.write("Range1 = 1200\r\nHysteresis = 4\r\nThresh1 = 3x\r\n");
    f.close();
    // Counters are cleared so the zero below counts only this second load.
    sim->ResetCounters();
    Click(factory->btnLoadEeepromFromFile);
    EXPECT_EQ(sim->FramesReceived(103), 0);
    // Still 2400 from the first load, not the 1200 of the refused file.
    EXPECT_EQ(Word(73), 2400);
    const QStringList boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("line 3"))) << boxes[0].toStdString();

    factory->txtSettingsFilePath->setText(dir.filePath(QStringLiteral("none.txt")));
    Click(factory->btnLoadEeepromFromFile);
    // A path that doesn't exist gives exactly this one box and nothing else.
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Missing File | File Not Found")});
}

TEST_F(FactoryEepromTools, AnImageLoadCutOffByTheLinkSaysHowFarItCame) {
    OpenFactory(kOneSensor);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("image.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Twenty ADDRESS lines, addresses 150 to 169, each set to 7.
    for (int a = 150; a < 170; ++a)
        f.write(QByteArrayLiteral("ADDRESS_") + QByteArray::number(a) + " = 7\r\n");
    f.close();
    factory->txtSettingsFilePath->setText(path);
    // The converter is pulled out once a few values have gone to the sensor (the writes expect
    // no answer, so only the port going away stops them).
    std::thread unplug([&] {
        // Click blocks the test thread until the load ends, so a second thread polls the write
        // count and unplugs the converter after four writes.
        while (sim->FramesReceived(103) < 4)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sim->Control(QStringLiteral("link unplug"));
    });
    Click(factory->btnLoadEeepromFromFile);
    unplug.join();
    const QString result = factory->LastResult();
    // Wherever the unplug lands, the message must give a count of at least 1 and below 20.
    static const QRegularExpression stopped(QStringLiteral("stopped after (\\d+) of 20 values"));
    const QRegularExpressionMatch m = stopped.match(result);
    ASSERT_TRUE(m.hasMatch()) << result.toStdString();
    EXPECT_GE(m.captured(1).toInt(), 1);
    EXPECT_LT(m.captured(1).toInt(), 20);
    EXPECT_TRUE(result.contains(QStringLiteral("The sensor was not restarted")));
    // The same text is kept in the message list, and the last box says values were written.
    EXPECT_TRUE(Messages().contains(result)) << "the message list keeps it";
    const QStringList boxes = Boxes();
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_TRUE(boxes.last().contains(QStringLiteral("values were written")));
}

// The image, dump and sweep paths are chosen in file dialogs, as the settings files are; a
// cancelled dialog leaves what was typed.
TEST_F(FactoryEepromTools, FilePathsAreChosenInFileDialogs) {
    OpenFactory(kOneSensor);
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("bench image.txt"));
    QFile f(image);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Hysteresis = 11\r\n");
    f.close();
    // prompter.fileNames supplies what the next file dialog returns; this path has a space in its
    // name.
    prompter.fileNames = {image};
    Click(factory->btnBrowseImage);
    EXPECT_EQ(factory->txtSettingsFilePath->text(), image);
    Click(factory->btnLoadEeepromFromFile);
    EXPECT_EQ(sim->Eeprom(1)[90], 11);

    const QString dump = dir.filePath(QStringLiteral("dump.txt"));
    prompter.fileNames = {dump};
    Click(factory->btnBrowseDump);
    EXPECT_EQ(factory->txtEepromDumpPath->text(), dump);
    Click(factory->btnEepromDump);
    EXPECT_TRUE(QFile::exists(dump));

    prompter.fileNames = {dir.filePath(QStringLiteral("run.csv"))};
    Click(factory->btnBrowseSweep);
    // The chosen sweep path is split into a base in txtFilePath and its extension in txtFilePath2.
    EXPECT_EQ(factory->txtFilePath->text(), dir.filePath(QStringLiteral("run")));
    EXPECT_EQ(factory->txtFilePath2->text(), QStringLiteral(".csv"));

    // An empty name is what a cancelled dialog returns; the typed path must remain.
    prompter.fileNames = {QString()}; // cancelled
    Click(factory->btnBrowseImage);
    EXPECT_EQ(factory->txtSettingsFilePath->text(), image);
    // Each dialog's title is recorded in order: four browse clicks, four titles.
    EXPECT_EQ(prompter.fileDialogs,
              (QStringList{QStringLiteral("EEPROM Image File"), QStringLiteral("EEPROM Dump File"),
                           QStringLiteral("Sweep File"), QStringLiteral("EEPROM Image File")}));
}

TEST_F(FactoryEepromTools, TheDumpNamesEveryByteAndReplacesTheFileWhole) {
    OpenFactory(kOneSensor);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dump.txt"));
    factory->txtEepromDumpPath->setText(path);
    Click(factory->btnEepromDump);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The dump uses CRLF line ends, so splitting on them gives one entry per line.
    const QStringList lines = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
    f.close();
    EXPECT_EQ(lines.value(0), QStringLiteral("FirmwareVariable_(EEPROM Address(es)) Value"));
    // The line for byte 40 ends in the sensor's tag, 1.
    EXPECT_TRUE(lines.filter(QStringLiteral("IDTag(40) ")).value(0).endsWith(QStringLiteral(" 1")));
    // More than 100 raw Address_ lines, and byte 200 shows its seeded 11.
    EXPECT_EQ(lines.filter(QStringLiteral("Address_")).size() > 100, true);
    EXPECT_TRUE(lines.contains(QStringLiteral("Address_200 11")));
    EXPECT_TRUE(factory->LastResult().contains(QStringLiteral("(read back)")));

    // The sensor stops answering half-way: the old dump stays as it was.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray old = f.readAll();
    f.close();
    // Control's reply starts with "error" when it rejects a command; this one makes tag 1 stop
    // answering.
    ASSERT_FALSE(
        sim->Control(QStringLiteral("fault 1 silent")).startsWith(QStringLiteral("error")));
    Click(factory->btnEepromDump);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is byte for byte what it was: the failed dump did not write over it.
    EXPECT_EQ(f.readAll(), old);
    const QStringList boxes = Boxes();
    EXPECT_TRUE(boxes.contains(QStringLiteral("Dump EEPROM | No Response")))
        << boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(factory->LastResult().contains(QStringLiteral("read back")));
}

TEST_F(FactoryEepromTools, PlusChangesTheMarkerSearchesAndFindsItsSensorAgain) {
    OpenFactory(kOneSensor);
    // The starting state is recorded so the checks hold whichever way the box started.
    const bool was = factory->chkPlus->isChecked();
    factory->chkPlus->click();
    // The click writes the marker and then runs a new bus search, so the result text is waited for
    // up to 15 s.
    ASSERT_TRUE(WaitUntil(
        [&] { return factory->LastResult().contains(QStringLiteral("found again")); }, 15000))
        << factory->LastResult().toStdString();
    // Byte 239 ends at 255 if the box was checked before the click, and at 254 if it wasn't.
    EXPECT_EQ(sim->Eeprom(1)[239], was ? 255 : 254);
    EXPECT_EQ(factory->chkPlus->isChecked(), !was);
    EXPECT_GT(sim->FramesReceived(123), 0) << "the new search identified the sensor";
    ASSERT_TRUE(WaitIdle());
    // The search's end would start the poll; the bench keeps it off.
    sim->ResetCounters();
    // For 700 ms with counters cleared, any status frame (command 3) would show up here.
    QTest::qWait(700);
    EXPECT_EQ(sim->FramesReceived(3), 0);
    // The tools act on the sensor the new search made.
    factory->txtReadEEadr->setText(QStringLiteral("239"));
    Click(factory->cmdReadEE);
    EXPECT_EQ(factory->txtReadEEdata->text(), was ? QStringLiteral("255") : QStringLiteral("254"));
    const QStringList boxes = Boxes();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
}

TEST_F(FactoryEepromTools, TheCrowbarPutsTheFactorySetInAndSaysItReadBack) {
    OpenFactory(kOneSensor);
    // The crowbar writes a fixed set of 50 values, among them word 28 = 450, word 73 = 512 and
    // byte 90 = 5.
    Click(factory->cmdCrowbarEEPROM);
    EXPECT_EQ(Word(28), 450);
    EXPECT_EQ(Word(73), 512);
    EXPECT_EQ(sim->Eeprom(1)[90], 5);
    EXPECT_TRUE(factory->LastResult().contains(
        QStringLiteral("50 values written to ID Tag 1 and read back")))
        << factory->LastResult().toStdString();
    EXPECT_TRUE(Messages().contains(factory->LastResult()));
}

} // namespace
