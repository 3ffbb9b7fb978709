#pragma once

#include "support/PtyPair.h"

#include <QByteArray>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// Sensors on the far side of a real pseudo-terminal, byte-exact and scriptable: each answers
// identification, status and EEPROM reads from its own state (identification and read answers
// repeat the command code, read answers the address's low byte, as the firmware does), applies
// EEPROM writes, takes the ID tag from EEPROM location 40 when restarted, and can be told to stay
// silent. Every frame is recorded with its arrival time, so tests can check bytes, counts and
// spacing.
class FakeSensorPeer {
public:
    using Clock = std::chrono::steady_clock;
    struct Device {
        int code = 101;
        int fwVersion = 60;
        std::array<uint8_t, 256> eeprom{};
        std::array<uint8_t, 4> status{}; // response bytes 2 to 5 of a status request
        QByteArray waveform;             // raw bytes sent for a waveform request
    };
    struct Frame {
        std::array<uint8_t, 6> bytes{};
        Clock::time_point at;
        int Id() const { return bytes[1]; }
        int Command() const { return bytes[2]; }
        int Low() const { return bytes[3]; }
        int High() const { return bytes[4]; }
    };

    FakeSensorPeer();
    ~FakeSensorPeer();
    FakeSensorPeer(const FakeSensorPeer&) = delete;
    FakeSensorPeer& operator=(const FakeSensorPeer&) = delete;

    bool IsValid() const { return m_pty.IsValid(); }
    // Points KESTA_PORT_<number> at this peer.
    void PublishAsPort(int number) const;

    void AddDevice(int idTag, const Device& device);
    Device DeviceAt(int idTag) const;
    bool HasDevice(int idTag) const;
    void SetEepromByte(int idTag, int address, uint8_t value);
    void SetStatus(int idTag, std::array<uint8_t, 4> bytes);
    // The next `count` frames that would be answered get no answer.
    void DropResponses(int count);
    // Drop the answers to the `count` read requests (command 104) of this address from now on.
    void DropReadsOf(int address, int count);

    std::vector<Frame> Frames() const;
    int Count(int command) const; // -1: every frame
    void ClearFrames();

    // A frame to ID tag kMarkerId with command kMarkerCommand is neither recorded nor answered:
    // the line keeps order, so once marker n has arrived every frame sent before it has too.
    static constexpr uint8_t kMarkerId = 255;
    static constexpr uint8_t kMarkerCommand = 255;
    // Waits until `count` markers have arrived in all; false when the deadline came first.
    bool AwaitMarkers(int count, std::chrono::milliseconds deadline) const;

private:
    void Run();
    void Handle(const Frame& f);
    QByteArray Answer(int id, int b2, int b3, int b4, int b5);

    PtyPair m_pty;
    mutable std::mutex m_mutex;
    std::map<int, Device> m_devices;
    std::vector<Frame> m_frames;
    int m_markers = 0;
    mutable std::condition_variable m_markerArrived;
    int m_drop = 0;
    int m_dropAddress = -1;
    int m_dropAddressCount = 0;
    bool m_preambleSeen = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
