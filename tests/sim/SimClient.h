#pragma once

// A deliberately plain client for the simulator's device: POSIX open, termios raw at 19200,
// read and write. Nothing of the program's own link code, so the two can check each other.

#include "SimBus.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

class SimClient {
public:
    explicit SimClient(const QString& devicePath);
    ~SimClient();
    SimClient(const SimClient&) = delete;
    SimClient& operator=(const SimClient&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    void Close();
    bool Reopen();

    static QByteArray Frame(int id, int command, int low = 0, int high = 0);
    void Write(const QByteArray& bytes);
    void Send(int id, int command, int low = 0, int high = 0) {
        Write(Frame(id, command, low, high));
    }
    void Discard(); // empties the receive buffer, as the program does before each frame
    QByteArray Read(int count, std::chrono::milliseconds timeout);
    QByteArray ReadUntilQuiet(std::chrono::milliseconds quiet);
    // True once the device has gone from under us, as when its converter is pulled out: a
    // hang-up, an error or the end of input within the timeout. Bytes still buffered are read
    // past.
    bool HungUp(std::chrono::milliseconds timeout);

    // Discard, send, and wait for six bytes; nullopt when fewer came.
    std::optional<std::array<uint8_t, 6>> Exchange(int id, int command, int low = 0, int high = 0,
                                                   std::chrono::milliseconds timeout = 100ms);

    // A waveform transfer (command 100) of the expected length, with anything that follows it.
    QByteArray Capture(int id, bool shortPing, bool highGain, int expected);

    // An EEPROM write (103) confirmed by reading the byte back (104): the read is answered only
    // once the write before it has been obeyed. False when it reads back otherwise.
    bool WriteEeprom(int id, int address, int value);
    bool WriteEepromWord(int id, int address, int value); // low byte first

private:
    QString m_path;
    int m_fd = -1;
};

bool ChecksumOk(const std::array<uint8_t, 6>& r);
bool ChecksumOk(const QByteArray& six);

// A started in-process simulator for a test; scenarioJson (when given) is written to a file.
std::unique_ptr<kestasim::SimBus> StartSim(const QString& scenario, bool fast = true,
                                           bool instrument = false, const QString& trace = {});
std::unique_ptr<kestasim::SimBus> StartSimJson(const QByteArray& scenarioJson, bool fast = true);
// A started simulator whose bus holds just the unit of one "add" control line.
std::unique_ptr<kestasim::SimBus> StartSimWithOnly(const char* addLine);
