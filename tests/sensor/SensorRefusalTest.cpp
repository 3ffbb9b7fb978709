// Values and addresses the EEPROM cannot hold are refused before a frame goes out: a masked
// value would be stored as another number, and the sensor never says what it stored.

#include "PeerFixture.h"
#include "SensorProperties.h"

#include "base/KestaError.h"
#include "link/LinkErrors.h"

#include <functional>

namespace {

class SensorRefusal : public PeerFixture {
protected:
    // Runs `act`, expects a refusal with `description`, and that nothing reached the sensor.
    void ExpectRefused(const std::function<void()>& act, const QString& description) {
        // Frames are cleared first, so the count at the end holds only what act sent.
        peer.ClearFrames();
        try {
            act();
            // ADD_FAILURE is used instead of FAIL, so an accepted call still goes on to the frame
            // check below.
            ADD_FAILURE() << "accepted";
        } catch (const KestaError& e) {
            EXPECT_EQ(e.Number(), KestaError::kInvalidArgument);
            // A refusal is an argument error, not one of the link's error numbers.
            EXPECT_FALSE(LinkErrors::IsLinkError(e.Number()));
            EXPECT_EQ(e.Description().toStdString(), description.toStdString());
        }
        Drain();
        EXPECT_EQ(peer.Count(-1), 0) << "a frame went out";
    }
};

// minimum and maximum are 64-bit so that one past either end, such as 2147483647 + 1, can be
// formed without overflow.
struct Range {
    const char* name;
    void (Sensor::*set)(int32_t);
    int address;
    int width;
    int64_t minimum, maximum;
};

// Table rows get 0 to 255, 0 to 65535 or 0 to 2147483647 by width. The signed setters and those
// outside the table are added with their own ranges.
std::vector<Range> Ranges() {
    std::vector<Range> out;
    for (const IntProperty& p : kIntProperties) {
        const int64_t max = p.width == 1 ? 255 : p.width == 2 ? 65535 : 2147483647;
        out.push_back({p.name, p.set, p.address, p.width, 0, max});
    }
    // The cast picks the int32_t overload of SetDigOuts. Without it, the array form with the same
    // name would make the bare pointer ambiguous.
    const auto digOuts = static_cast<void (Sensor::*)(int32_t)>(&Sensor::SetDigOuts);
    out.push_back({"RangeCal", &Sensor::SetRangeCal, 5, 2, -32768, 32767});
    out.push_back({"TemperatureCal", &Sensor::SetTemperatureCal, 7, 1, -128, 127});
    out.push_back({"AverageLen", &Sensor::SetAverageLen, 91, 1, 0, 255});
    out.push_back({"Xmit10V", &Sensor::SetXmit10V, 121, 1, 0, 255});
    out.push_back({"DigOuts", digOuts, 88, 1, 0, 255});
    return out;
}

// The long-ping threshold aliases are the thresholds themselves and are refused as such.
QString PropertyNamed(const char* name) {
    const QString n = QString::fromLatin1(name);
    return n.startsWith(QLatin1String("LpThresh")) ? n.mid(2) : n;
}

TEST_F(SensorRefusal, EverySetterRefusesValuesOutsideItsFieldAndTakesItsEnds) {
    for (const Range& r : Ranges()) {
        SCOPED_TRACE(r.name);
        for (const int64_t outside : {r.minimum - 1, r.maximum + 1}) {
            // Only values an int32_t can carry are tried. For PingInterval, 2147483648 is skipped
            // while -1 is still tried.
            if (outside < INT32_MIN || outside > INT32_MAX)
                continue; // the setter's own type already rules it out
            ExpectRefused([&] { (sensor.get()->*r.set)(static_cast<int32_t>(outside)); },
                          QStringLiteral("%1 must be between %2 and %3; %4 was not sent.")
                              .arg(PropertyNamed(r.name))
                              .arg(r.minimum)
                              .arg(r.maximum)
                              .arg(outside));
        }
        // Both ends are accepted and go out as one frame of command 103 per byte, low byte first
        // at the lowest address. For example, RangeCal -32768 sends 0x00 to address 5 and 0x80 to
        // address 6.
        for (const int64_t end : {r.minimum, r.maximum}) {
            peer.ClearFrames();
            (sensor.get()->*r.set)(static_cast<int32_t>(end));
            const auto writes = AwaitFramesOf(103, static_cast<size_t>(r.width));
            ASSERT_EQ(static_cast<int>(writes.size()), r.width) << end;
            for (int i = 0; i < r.width; ++i) {
                EXPECT_EQ(writes[static_cast<size_t>(i)].Low(), r.address + i);
                EXPECT_EQ(writes[static_cast<size_t>(i)].High(), (end >> (8 * i)) & 0xFF) << end;
            }
        }
    }
}

TEST_F(SensorRefusal, TheMessageNamesThePropertyItsRangeAndTheValue) {
    const std::tuple<std::function<void(Sensor&)>, const char*> cases[] = {
        {[](Sensor& s) { s.SetHysteresis(300); },
         "Hysteresis must be between 0 and 255; 300 was not sent."},
        {[](Sensor& s) { s.SetTemperatureCal(-200); },
         "TemperatureCal must be between -128 and 127; -200 was not sent."},
        {[](Sensor& s) { s.SetRangeCal(-40000); },
         "RangeCal must be between -32768 and 32767; -40000 was not sent."},
        {[](Sensor& s) { s.SetPingInterval(-1); },
         "PingInterval must be between 0 and 2147483647; -1 was not sent."},
        {[](Sensor& s) {
             // The message names the index of the first element that is out of range: 7 here, 0 in
             // the next case.
             s.SetSelfHeatingCorrections({0, 0, 0, 0, 0, 0, 0, 128});
         },
         "SelfHeatingCorrections(7) must be between -128 and 127; 128 was not sent."},
        {[](Sensor& s) {
             s.SetSelfHeatingCorrections({-129, 0, 0, 0, 0, 0, 0, 0});
         },
         "SelfHeatingCorrections(0) must be between -128 and 127; -129 was not sent."},
        {[](Sensor& s) { s.SetUserDescription(QStringLiteral("Tank \u0151")); },
         "UserDescription character codes must be between 0 and 255; 337 was not sent."},
    };
    // Each case goes through ExpectRefused, so it must also send no frame.
    for (const auto& [action, text] : cases) {
        const auto& act = action; // a structured binding cannot be captured by every compiler
        ExpectRefused([&] { act(*sensor); }, QString::fromUtf8(text));
    }
}

TEST_F(SensorRefusal, FourByteWritesReachOnlyAddressesUpTo255) {
    // A four-byte write covers address to address + 3, so 252 is the last start that fits. A start
    // of 253 would reach 256, and -1 starts below 0.
    const std::tuple<int, const char*> cases[] = {
        {0, nullptr},
        {252, nullptr},
        {253, "EEPROM addresses 253 to 256 go beyond 0 to 255; nothing was sent."},
        {254, "EEPROM addresses 254 to 257 go beyond 0 to 255; nothing was sent."},
        {256, "EEPROM addresses 256 to 259 go beyond 0 to 255; nothing was sent."},
        {-1, "EEPROM addresses -1 to 2 go beyond 0 to 255; nothing was sent."},
    };
    for (const auto& [where, refusal] : cases) {
        const int address = where; // a structured binding cannot be captured by every compiler
        SCOPED_TRACE(address);
        if (refusal) {
            ExpectRefused([&] { sensor->WriteEE4Bytes(address, 0x01020304); },
                          QString::fromLatin1(refusal));
            continue;
        }
        peer.ClearFrames();
        // An accepted start sends four frames. The fourth goes to address + 3 and carries 1, the
        // top byte of 0x01020304.
        sensor->WriteEE4Bytes(address, 0x01020304);
        const auto writes = AwaitFramesOf(103, 4);
        ASSERT_EQ(writes.size(), 4u);
        EXPECT_EQ(writes[3].Low(), address + 3);
        EXPECT_EQ(writes[3].High(), 1);
    }
    // The write at 0 put 0x04 at address 0 and 0x03 at address 1. The later refusals and the write
    // at 252 left those bytes alone.
    EXPECT_EQ(peer.DeviceAt(kId).eeprom[0], 0x04) << "the last accepted write";
    EXPECT_EQ(peer.DeviceAt(kId).eeprom[1], 0x03);
}

TEST_F(SensorRefusal, DescriptionSendsItsEightBitCharactersAndCutsTheRest) {
    // Only what is sent has to fit a byte: characters past the 32nd are cut, not refused.
    const QString text = QStringLiteral("Caf\u00e9 tank, north wall, 12345678 \u0151");
    // The text's 33rd character, ő (code 337), would be refused if it were sent, but it lies just
    // past the 32 characters that are sent.
    ASSERT_GT(text.size(), 32);
    sensor->SetUserDescription(text);
    const auto writes = AwaitFramesOf(103, 32);
    ASSERT_EQ(writes.size(), 32u);
    // é, the fourth character, is 0xE9 and goes out as that single byte.
    EXPECT_EQ(writes[3].High(), 0xE9);
    EXPECT_EQ(sensor->UserDescription(), text.left(32).trimmed());
}

TEST_F(SensorRefusal, ChangeIDTagKeepsTheOldTagWhenItsFramesCannotGoOut) {
    // With the port closed, the frames of the change cannot go out, and the error raised is a link
    // error.
    link.CloseCommPort();
    try {
        sensor->ChangeIDTag(7);
        FAIL() << "the failed frames went unreported";
    } catch (const KestaError& e) {
        EXPECT_TRUE(LinkErrors::IsLinkError(e.Number()));
    }
    EXPECT_EQ(sensor->IDTag(), kId);
    link.OpenCommPort();
    // Range bytes 0x10 then 0x27 read low byte first as 0x2710 = 10000, answered at tag kId.
    peer.SetStatus(kId, {0x00, 0x10, 0x27, 0});
    EXPECT_EQ(sensor->Range(true), 10000) << "still talking to the sensor at its old tag";
}

} // namespace
