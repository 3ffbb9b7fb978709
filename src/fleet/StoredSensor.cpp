/*
 * Emulates a sensor's serial port in memory so the program's Sensor code can run on a stored
 * EEPROM image. ImagePort gathers bytes into frames and answers identify and EEPROM reads from its
 * copy of the image. It applies EEPROM writes to that copy, noting each address once, and refuses
 * the boot frame. StoredSensor builds a link on this port with no frame spacing and a Sensor on
 * that link.
 */
#include "fleet/StoredSensor.h"

#include "base/KestaError.h"
#include "link/FrameCodec.h"

#include <deque>

namespace {
constexpr uint8_t kCmdWriteEeprom = 103;
constexpr uint8_t kCmdReadEeprom = 104;
constexpr uint8_t kCmdBoot = 119;
constexpr uint8_t kCmdIdentify = 123;
} // namespace

// Answers the frames a Sensor sends as the sensor that owned the image would.
class StoredSensor::ImagePort : public SerialPort {
public:
    ImagePort(int32_t sensorCode, int32_t fwVersion, const std::array<uint8_t, 256>& image)
        : m_code(sensorCode), m_fw(fwVersion), m_image(image) {}

    bool Open(int, QString*) override { return true; }
    void Close() override {}
    bool IsOpen() const override { return true; }
    bool WriteByte(uint8_t byte) override {
        // Bytes outside a frame are dropped until a start byte arrives, so framing resynchronises
        // on its own.
        if (m_frameBytes == 0 && byte != FrameCodec::kStartByte)
            return true;
        m_frame[static_cast<size_t>(m_frameBytes++)] = byte;
        // The boot frame is caught at its command byte, before the rest arrives. Returning false
        // fails the write as a port taking no byte would, and m_restarted lets RunUntilRestart
        // tell this failure from any other.
        if (m_frameBytes == 3 && byte == kCmdBoot) {
            m_restarted = true;
            m_frameBytes = 0;
            return false;
        }
        if (m_frameBytes == FrameCodec::kFrameSize) {
            m_frameBytes = 0;
            Answer();
        }
        return true;
    }
    int BytesWaiting() override { return static_cast<int>(m_pending.size()); }
    int ReadByte() override {
        if (m_pending.empty())
            return -1;
        const int b = m_pending.front();
        m_pending.pop_front();
        return b;
    }
    void DiscardInput() override { m_pending.clear(); }
    bool WaitForInput(int) override { return !m_pending.empty(); }

    QList<int> written;
    bool m_restarted = false;

    const std::array<uint8_t, 256>& Image() const { return m_image; }

private:
    void Answer() {
        const uint8_t id = m_frame[1];
        const uint8_t command = m_frame[2];
        const int low = m_frame[3];
        const int high = m_frame[4];
        switch (command) {
        case kCmdWriteEeprom:
            // A write carries the address in the low byte and the value in the high byte; each
            // address is listed once, in first-write order.
            m_image[static_cast<size_t>(low)] = static_cast<uint8_t>(high);
            if (!written.contains(low))
                written << low;
            break;
        case kCmdReadEeprom: {
            // A read names a 16-bit address and gets two consecutive bytes, with anything past 255
            // reading as 255. For example, address 255 answers the image's last byte, then 255.
            const int a = low + 256 * high;
            Respond({id, command, low, a <= 255 ? m_image[static_cast<size_t>(a)] : 255,
                     a + 1 <= 255 ? m_image[static_cast<size_t>(a + 1)] : 255});
            break;
        }
        case kCmdIdentify:
            Respond({id, command, m_code, m_fw, 0});
            break;
        default:
            break; // nothing else is asked of a stored sensor: no answer
        }
    }
    void Respond(std::array<int, 5> bytes) {
        // An answer is five bytes, each masked to 8 bits, followed by the low byte of their sum.
        int sum = 0;
        for (int b : bytes) {
            m_pending.push_back(b & 255);
            sum += b & 255;
        }
        m_pending.push_back(sum & 255);
    }

    int32_t m_code;
    int32_t m_fw;
    std::array<uint8_t, 256> m_image;
    FrameCodec::Frame m_frame{};
    int m_frameBytes = 0;
    std::deque<int> m_pending;
};

StoredSensor::StoredSensor(uint8_t idTag, int32_t sensorCode, int32_t fwVersion,
                           const std::array<uint8_t, 256>& image) {
    auto port = std::make_unique<ImagePort>(sensorCode, fwVersion, image);
    // m_sensor is declared after m_link, so the Sensor is destroyed before the link it was built
    // on.
    m_port = port.get();
    m_link = std::make_unique<SensorCommunication>(std::move(port));
    // Nothing travels on a wire here: no spacing between frames.
    m_link->SetFrameSpacingMs(0);
    // Opening always succeeds here, because ImagePort::Open returns true.
    m_link->OpenCommPort();
    m_sensor = std::make_unique<Sensor>(*m_link, idTag);
}

StoredSensor::~StoredSensor() = default;

const std::array<uint8_t, 256>& StoredSensor::Image() const {
    return m_port->Image();
}

QList<int> StoredSensor::WrittenAddresses() const {
    return m_port->written;
}

bool StoredSensor::Restarted() const {
    return m_port->m_restarted;
}
