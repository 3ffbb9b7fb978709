/*
 * Exercises the sensor's EEPROM getters and setters against the scripted peer. Each test seeds
 * bytes with Put or SetEepromByte, calls a Sensor accessor, and then checks the value returned or
 * the bytes and frames the peer recorded. A get shows up as read frames with command 104. A set
 * shows up as write frames with command 103, each carrying the address in Low and the byte in
 * High. Writes get no answer, so every check on written bytes comes after Drain or AwaitFramesOf,
 * and ClearFrames before a call limits the counts to that call.
 */
#include "PeerFixture.h"
#include "SensorProperties.h"

#include "base/KestaError.h"
#include "sensor/OndoModule.h"

namespace {

// Gives direct access to the peer's EEPROM for device kId, so tests can seed and inspect bytes
// without going through the sensor object.
class SensorEeprom : public PeerFixture {
protected:
    uint8_t Byte(int address) const {
        return peer.DeviceAt(kId).eeprom[static_cast<size_t>(address)];
    }
    // Sets consecutive bytes starting at address; for example, Put(5, {0xFE, 0xFF}) puts 0xFE at 5
    // and 0xFF at 6.
    void Put(int address, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes)
            peer.SetEepromByte(kId, address++, b);
    }
};

TEST_F(SensorEeprom, EveryNumericPropertyWritesItsBytesLittleEndianAndReadsThemBack) {
    const int samples[] = {0, 0x5A, 0xE1C3, 0x12345678};
    for (const IntProperty& p : kIntProperties) {
        SCOPED_TRACE(p.name);
        // Width 1 picks 0x5A, width 2 picks 0xE1C3 and width 4 picks 0x12345678, so every byte
        // written is nonzero and differs from the 0xEE fill.
        const int value = samples[p.width == 4 ? 3 : p.width];
        // Fill the neighbourhood so a write to the wrong place or a short write shows.
        for (int a = p.address - 1; a <= p.address + p.width; ++a)
            peer.SetEepromByte(kId, a, 0xEE);
        // Cleared after seeding, so the only 103 frames counted are those the set produced.
        peer.ClearFrames();
        (sensor.get()->*p.set)(value);
        const auto writes = AwaitFramesOf(103, static_cast<size_t>(p.width));
        ASSERT_EQ(static_cast<int>(writes.size()), p.width);
        for (int i = 0; i < p.width; ++i) {
            EXPECT_EQ(writes[static_cast<size_t>(i)].Low(), p.address + i);
            // Bytes go out low byte first: for 0xE1C3, the first frame carries 0xC3 to p.address
            // and the second carries 0xE1 to p.address + 1.
            EXPECT_EQ(writes[static_cast<size_t>(i)].High(), (value >> (8 * i)) & 0xFF);
        }
        EXPECT_EQ(Byte(p.address - 1), 0xEE);
        EXPECT_EQ(Byte(p.address + p.width), 0xEE);
        peer.ClearFrames();
        EXPECT_EQ((sensor.get()->*p.get)(), value);
        // One read frame returns two bytes, so a four-byte value costs two reads and a narrower
        // one costs one.
        EXPECT_EQ(peer.Count(104), p.width == 4 ? 2 : 1) << "a get always reads the sensor";
    }
}

TEST_F(SensorEeprom, ReadOnlyPropertiesReadTheirLocations) {
    const std::tuple<const char*, int (Sensor::*)(), int, int> cases[] = {
        {"SpStartTime", &Sensor::SpStartTime, 130, 2}, {"SpEndTime", &Sensor::SpEndTime, 132, 2},
        {"LpStartTime", &Sensor::LpStartTime, 134, 2}, {"LpEndTime", &Sensor::LpEndTime, 136, 2},
        {"PartNumber", &Sensor::PartNumber, 200, 4},
    };
    for (const auto& [name, get, address, width] : cases) {
        SCOPED_TRACE(name);
        // The same four bytes serve every case: a two-byte property must take only the first two
        // and give 0x2211, while PartNumber takes all four and gives 0x44332211.
        Put(address, {0x11, 0x22, 0x33, 0x44});
        EXPECT_EQ((sensor.get()->*get)(), width == 2 ? 0x2211 : 0x44332211);
    }
}

TEST_F(SensorEeprom, SignedValues) {
    // RangeCal is a signed 16-bit value at 5 and 6, so 0xFFFE reads as -2, 0x7FFF as 32767 and
    // 0x8000 as -32768.
    Put(5, {0xFE, 0xFF});
    EXPECT_EQ(sensor->RangeCal(), -2);
    Put(5, {0xFF, 0x7F});
    EXPECT_EQ(sensor->RangeCal(), 32767);
    Put(5, {0x00, 0x80});
    EXPECT_EQ(sensor->RangeCal(), -32768);
    // Zeroed first, so the bytes checked after the set can only have come from the write.
    Put(5, {0, 0});
    peer.ClearFrames();
    sensor->SetRangeCal(-2);
    Drain();
    EXPECT_EQ(Byte(5), 254);
    EXPECT_EQ(Byte(6), 255);

    // TemperatureCal is one signed byte at 7; a write of -5 therefore goes out as 256 - 5 = 251.
    const std::pair<uint8_t, int> bytes[] = {{0x80, -128}, {0x7F, 127}, {0xFF, -1}, {0, 0}};
    for (const auto& [raw, value] : bytes) {
        Put(7, {raw});
        EXPECT_EQ(sensor->TemperatureCal(), value) << int(raw);
    }
    peer.ClearFrames();
    sensor->SetTemperatureCal(-5);
    Drain();
    EXPECT_EQ(Byte(7), 251);
}

TEST_F(SensorEeprom, SelfHeatingCorrectionsAreEightSignedBytes) {
    // Byte 212, just past the eight at 204 to 211, holds a sentinel that must survive both the
    // read and the write.
    Put(204, {0x01, 0xFF, 0x80, 0x7F, 0x00, 0xFE, 0x10, 0xF0});
    Put(212, {0x55});
    const std::array<int32_t, 8> expected{1, -1, -128, 127, 0, -2, 16, -16};
    EXPECT_EQ(sensor->SelfHeatingCorrections(), expected);
    // Eight reads for eight bytes, one per correction rather than one per pair.
    EXPECT_EQ(peer.Count(104), 8);

    peer.ClearFrames();
    sensor->SetSelfHeatingCorrections({-3, 4, -128, 127, 0, 1, -1, 2});
    Drain();
    // Each value is written as its low byte: -3 as 253, -128 as 128 and -1 as 255.
    const uint8_t written[] = {253, 4, 128, 127, 0, 1, 255, 2};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Byte(204 + i), written[i]) << i;
    EXPECT_EQ(Byte(212), 0x55);
}

TEST_F(SensorEeprom, BooleanEncodings) {
    struct Flag {
        const char* name;
        bool (Sensor::*get)();
        void (Sensor::*set)(bool);
        int address;
        bool equalsOne; // else bit 0
    };
    const Flag flags[] = {
        {"SwitchMode", &Sensor::SwitchMode, &Sensor::SetSwitchMode, 85, false},
        {"BoxcarAvg", &Sensor::BoxcarAvg, &Sensor::SetBoxcarAvg, 92, false},
        {"SoftwareTriggerMode", &Sensor::SoftwareTriggerMode, &Sensor::SetSoftwareTriggerMode, 94,
         false},
        {"ManualTemperatureCompensation", &Sensor::ManualTemperatureCompensation,
         &Sensor::SetManualTemperatureCompensation, 95, false},
        {"EnhancedCloseTargetCheck", &Sensor::EnhancedCloseTargetCheck,
         &Sensor::SetEnhancedCloseTargetCheck, 105, true},
        {"AbsoluteTargetStrength", &Sensor::AbsoluteTargetStrength,
         &Sensor::SetAbsoluteTargetStrength, 106, true},
    };
    for (const Flag& f : flags) {
        SCOPED_TRACE(f.name);
        for (uint8_t raw : {0, 1, 2, 3, 0xFE, 0xFF}) {
            Put(f.address, {raw});
            // With equalsOne, only raw 1 reads true, so 3 and 0xFF read false; otherwise bit 0
            // decides, so 3 and 0xFF read true while 2 and 0xFE read false.
            const bool expected = f.equalsOne ? raw == 1 : (raw & 1) != 0;
            EXPECT_EQ((sensor.get()->*f.get)(), expected) << int(raw);
        }
        // The 0x77 seed shows that the set writes a whole byte of 1, not the old byte with only
        // bit 0 changed.
        Put(f.address, {0x77});
        (sensor.get()->*f.set)(true);
        Drain();
        ASSERT_FALSE(FramesOf(103).empty());
        EXPECT_EQ(FramesOf(103).back().High(), 1);
        (sensor.get()->*f.set)(false);
        Drain();
        // Clearing writes 0 under both encodings.
        EXPECT_EQ(Byte(f.address), 0);
    }
}

TEST_F(SensorEeprom, FourByteValuesDropTheTopBit) {
    // The four bytes make 0x84030201; dropping the top bit gives 0x04030201, which is 67305985,
    // read in two frames at addresses 1 and 3.
    Put(1, {1, 2, 3, 132});
    EXPECT_EQ(sensor->ReadEE4Bytes(1), 67305985);
    const auto reads = FramesOf(104);
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].Low(), 1);
    EXPECT_EQ(reads[1].Low(), 3);
    // 0xFFFFFFFF likewise loses its top bit and reads as 0x7FFFFFFF.
    Put(200, {0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(sensor->ReadEE4Bytes(200), 2147483647);

    peer.ClearFrames();
    sensor->WriteEE4Bytes(100, 2147483647);
    sensor->WriteEE4Bytes(1, 67305985);
    Drain();
    // 2147483647 is 0x7FFFFFFF, so the low byte at 100 is 0xFF and the high byte at 103 is 0x7F.
    EXPECT_EQ(Byte(100), 0xFF);
    EXPECT_EQ(Byte(103), 0x7F);
    const uint8_t expected[] = {1, 2, 3, 4};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Byte(1 + i), expected[i]);

    // A negative value goes out in two's complement rather than failing half-way through.
    sensor->WriteEE4Bytes(200, -2);
    Drain();
    const uint8_t negative[] = {0xFE, 0xFF, 0xFF, 0xFF};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Byte(200 + i), negative[i]);
    // The read drops the top bit of 0xFFFFFFFE, so the part number comes back positive rather than
    // -2.
    EXPECT_EQ(sensor->PartNumber(), 0x7FFFFFFE);
}

TEST_F(SensorEeprom, UserDescriptionIsPaddedCutAndTrimmed) {
    // Forty characters, eight more than the 32 the description holds.
    const QString forty = QStringLiteral("Tank 4 north wall, mounted 2.5 m (Dec 20");
    ASSERT_EQ(forty.size(), 40);
    // Byte 73 comes right after the description's bytes 41 to 72 and serves as a sentinel.
    Put(73, {0x99});
    sensor->SetUserDescription(forty);
    const auto writes = AwaitFramesOf(103, 32);
    ASSERT_EQ(writes.size(), 32u);
    for (int i = 0; i < 32; ++i) {
        // One write per character from address 41; only the first 32 characters are sent.
        EXPECT_EQ(writes[static_cast<size_t>(i)].Low(), 41 + i);
        EXPECT_EQ(writes[static_cast<size_t>(i)].High(), forty.at(i).toLatin1());
    }
    EXPECT_EQ(Byte(73), 0x99) << "characters beyond 32 reached Range1";
    peer.ClearFrames();
    // Reading the description costs one frame per character, 32 in all.
    EXPECT_EQ(sensor->UserDescription(), forty.left(32).trimmed());
    EXPECT_EQ(peer.Count(104), 32);

    // A shorter text is padded with spaces up to address 72; reading drops that padding at the end
    // but keeps the leading spaces.
    sensor->SetUserDescription(QStringLiteral("  Silo 2"));
    Drain();
    EXPECT_EQ(Byte(72), ' ');
    EXPECT_EQ(sensor->UserDescription(), QStringLiteral("  Silo 2")) << "leading spaces stay";
}

TEST_F(SensorEeprom, DigitalOutputsInBothFormsAndTheirLazyLoad) {
    struct Outputs {
        bool close, far, noEcho, mid, noChange;
    };
    const auto read = [&] {
        return Outputs{sensor->CloseDigOut(), sensor->FarDigOut(), sensor->NoEchoDigOut(),
                       sensor->MidDigOut(), sensor->NoChange()};
    };
    // Bit 0 is close, bit 1 far, bit 2 mid, bit 3 no change and bit 4 no echo; 0x0A sets bits 1
    // and 3.
    Put(88, {0x0A}); // FarDigOut and NoChange
    Outputs o = read();
    EXPECT_FALSE(o.close);
    EXPECT_TRUE(o.far);
    EXPECT_FALSE(o.noEcho);
    EXPECT_FALSE(o.mid);
    EXPECT_TRUE(o.noChange);
    EXPECT_EQ(peer.Count(104), 1) << "five getters, one read";

    // 17 sets bits 0 and 4, so close and no echo come back true.
    sensor->SetDigOuts(17);
    Drain();
    EXPECT_EQ(Byte(88), 17);
    peer.ClearFrames();
    o = read();
    EXPECT_EQ(peer.Count(104), 1) << "a write makes the next getter ask the sensor";
    EXPECT_TRUE(o.close);
    EXPECT_FALSE(o.far);
    EXPECT_TRUE(o.noEcho);
    EXPECT_FALSE(o.mid);
    EXPECT_FALSE(o.noChange);

    // Zeroed so the 17 checked next must come from this write; array element i becomes bit i,
    // giving 17 for {1,0,0,0,1} and 14 for {0,1,1,1,0}.
    Put(88, {0});
    sensor->SetDigOuts(std::array<bool, 5>{true, false, false, false, true});
    Drain();
    EXPECT_EQ(Byte(88), 17);
    sensor->SetDigOuts(std::array<bool, 5>{false, true, true, true, false});
    Drain();
    EXPECT_EQ(Byte(88), 14);
    o = read();
    EXPECT_TRUE(o.far && o.mid && o.noChange);
    EXPECT_FALSE(o.close || o.noEcho);
}

TEST_F(SensorEeprom, AverageLenAndXmit10VKeepOnlyTheirBits) {
    // High bits are dropped on read, so 0x23 reads as 3, while the set below writes 0x25
    // unchanged.
    Put(91, {0x23});
    EXPECT_EQ(sensor->AverageLen(), 3);
    // Xmit10V keeps only bit 0: 0xFE reads as 0 and 0x03 reads as 1.
    Put(121, {0xFE});
    EXPECT_EQ(sensor->Xmit10V(), 0);
    Put(121, {0x03});
    EXPECT_EQ(sensor->Xmit10V(), 1);
    sensor->SetAverageLen(0x25);
    Drain();
    EXPECT_EQ(Byte(91), 0x25);
}

TEST_F(SensorEeprom, Xmit10VWritesPauseForTheTransmitterToSettle) {
    using ms = std::chrono::milliseconds;
    // Measures the wall time of one SetXmit10V call on the steady clock.
    const auto timed = [&](int value) {
        const auto start = std::chrono::steady_clock::now();
        sensor->SetXmit10V(value);
        return std::chrono::duration_cast<ms>(std::chrono::steady_clock::now() - start);
    };
    EXPECT_GE(timed(0), ms(50)); // nothing written before
    EXPECT_GE(timed(1), ms(50));
    // After a 1 was written, the change back to 0 must take at least 150 ms, against 50 ms for the
    // other writes.
    const auto powerDown = timed(0); // 1 → 0 takes longer
    EXPECT_GE(powerDown, ms(150));
    EXPECT_EQ(Byte(121), 0);
    // The extra pause is tied to what this object wrote last, which is 0 now.
    const auto again = timed(0);
    EXPECT_GE(again, ms(50));
    EXPECT_GT(powerDown, again);
}

TEST_F(SensorEeprom, ImageReadsCoverEveryByteInPairs) {
    // Each byte holds 255 minus its address, so a byte taken from the wrong place shows up.
    for (int a = 0; a < 256; ++a)
        peer.SetEepromByte(kId, a, static_cast<uint8_t>(255 - a));
    const auto& image = sensor->EEPROM(true);
    // 128 bytes in 64 reads, two bytes per read.
    EXPECT_EQ(peer.Count(104), 64);
    for (int a = 0; a < 128; ++a)
        ASSERT_EQ(image[static_cast<size_t>(a)], 255 - a) << a;
    peer.ClearFrames();
    // Passing false returns the cached image, so no frame of any command is sent.
    sensor->EEPROM(false);
    EXPECT_EQ(peer.Count(-1), 0);

    const auto& image256 = sensor->EEPROM256(true);
    EXPECT_EQ(peer.Count(104), 128);
    const auto reads = FramesOf(104);
    // Reads go to the even addresses 0, 2, and so on up to 254.
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(reads[static_cast<size_t>(i)].Low(), 2 * i);
    for (int a = 0; a < 256; ++a)
        ASSERT_EQ(image256[static_cast<size_t>(a)], 255 - a) << a;
    // A pass without errors shows no prompt.
    EXPECT_TRUE(prompter.asked.isEmpty());
}

TEST_F(SensorEeprom, WriteEEPROM256StartsOverOnceAfterAFailedExchange) {
    for (int a = 0; a < 256; ++a)
        peer.SetEepromByte(kId, a, static_cast<uint8_t>(a));
    // With reads of address 100 dropped twice, the first pass fails after bytes 0 to 99; the error
    // is shown once, and a second pass from 0 fills the image.
    peer.DropReadsOf(100, 2); // the exchange and the link's own retry
    sensor->WriteEEPROM256();
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].title, QStringLiteral("EXCEPTION"));
    // The prompt text carries the failing address as b = 100 and the link's message.
    EXPECT_EQ(prompter.asked[0].text, QStringLiteral("exception\nb = 100\nNo Response"));
    // 50 good reads, the failed one twice, then a whole second pass from address 0.
    const auto reads = FramesOf(104);
    ASSERT_EQ(reads.size(), 50u + 2u + 128u);
    EXPECT_EQ(reads[52].Low(), 0);
    const auto& image = sensor->EEPROM256(false);
    for (int a = 0; a < 256; ++a)
        ASSERT_EQ(image[static_cast<size_t>(a)], a) << a;
}

TEST_F(SensorEeprom, WriteEEPROM256GivesUpAfterTheSecondPass) {
    for (int a = 0; a < 256; ++a)
        peer.SetEepromByte(kId, a, 0x42);
    // Caches an image of 0x42 before the peer's bytes change to 0x43.
    sensor->EEPROM256(true);
    for (int a = 0; a < 256; ++a)
        peer.SetEepromByte(kId, a, 0x43);
    // Four drops cover both attempts in both passes.
    peer.DropReadsOf(10, 4);
    try {
        sensor->WriteEEPROM256();
        FAIL() << "the second failure was swallowed";
    } catch (const KestaError& e) {
        // After the second pass fails, the error reaches the caller, having been shown only once.
        EXPECT_EQ(e.Number(), SensorCommunication::errNoResponse);
    }
    EXPECT_EQ(prompter.asked.size(), 1);
    const auto& image = sensor->EEPROM256(false);
    EXPECT_EQ(image[0], 0x42) << "a failed read left a half-new image behind";
    EXPECT_EQ(image[255], 0x42);
}

TEST_F(SensorEeprom, ReadSelectedSensorEEPROMCopiesAndStopsQuietlyOnError) {
    // A shared image held by OndoModule, filled with 0xAB so that untouched bytes show up.
    auto& image = OndoModule::SelectedSensorEeprom();
    image.fill(0xAB);
    for (int a = 0; a < 256; ++a)
        peer.SetEepromByte(kId, a, static_cast<uint8_t>(a ^ 0x5A));
    OndoModule::ReadSelectedSensorEEPROM(link, kId);
    for (int a = 0; a < 256; ++a)
        ASSERT_EQ(image[static_cast<size_t>(a)], a ^ 0x5A) << a;

    image.fill(0xAB);
    // A failure at address 20 stops the copy: bytes up to 19 are new, bytes from 20 on keep 0xAB,
    // and nothing is prompted.
    peer.DropReadsOf(20, 2);
    OndoModule::ReadSelectedSensorEEPROM(link, kId);
    EXPECT_EQ(image[19], 19 ^ 0x5A);
    EXPECT_EQ(image[20], 0xAB);
    EXPECT_EQ(image[255], 0xAB);
    EXPECT_TRUE(prompter.asked.isEmpty());
}

} // namespace
