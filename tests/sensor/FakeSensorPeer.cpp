/*
 * Runs the scripted sensor peer. The constructor starts a reader thread on the pseudo-terminal's
 * master side; Run collects the bytes into six-byte frames and passes each to Handle; Handle
 * records the frame, updates the addressed device and writes any reply back. All device, frame,
 * drop and marker state sits under one mutex shared with the setters and queries called from the
 * test thread. Each reply is built under that lock but written after the lock is released. The
 * destructor sets the stop flag and joins the thread, which notices the flag within the 10 ms poll
 * timeout.
 */
#include "FakeSensorPeer.h"

#include "support/FrameSplitter.h"

#include <QtGlobal>
#include <poll.h>
#include <unistd.h>

FakeSensorPeer::FakeSensorPeer() {
    if (m_pty.IsValid())
        m_thread = std::thread([this] { Run(); });
}

FakeSensorPeer::~FakeSensorPeer() {
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void FakeSensorPeer::PublishAsPort(int number) const {
    qputenv(QStringLiteral("KESTA_PORT_%1").arg(number).toLatin1().constData(),
            m_pty.SlavePath().toLocal8Bit());
}

void FakeSensorPeer::AddDevice(int idTag, const Device& device) {
    std::lock_guard lock(m_mutex);
    m_devices[idTag] = device;
    // Byte 40 holds the ID tag, so it is overwritten with idTag whatever the given device held; a
    // restart (command 119) later reads the tag back from it.
    m_devices[idTag].eeprom[40] = static_cast<uint8_t>(idTag);
}

FakeSensorPeer::Device FakeSensorPeer::DeviceAt(int idTag) const {
    std::lock_guard lock(m_mutex);
    // at() throws std::out_of_range for an unknown tag, as it also does in SetEepromByte and
    // SetStatus.
    return m_devices.at(idTag);
}

bool FakeSensorPeer::HasDevice(int idTag) const {
    std::lock_guard lock(m_mutex);
    return m_devices.count(idTag) != 0;
}

void FakeSensorPeer::SetEepromByte(int idTag, int address, uint8_t value) {
    std::lock_guard lock(m_mutex);
    m_devices.at(idTag).eeprom[static_cast<size_t>(address)] = value;
}

void FakeSensorPeer::SetStatus(int idTag, std::array<uint8_t, 4> bytes) {
    std::lock_guard lock(m_mutex);
    m_devices.at(idTag).status = bytes;
}

void FakeSensorPeer::DropResponses(int count) {
    std::lock_guard lock(m_mutex);
    m_drop = count;
}

void FakeSensorPeer::DropReadsOf(int address, int count) {
    std::lock_guard lock(m_mutex);
    m_dropAddress = address;
    m_dropAddressCount = count;
}

std::vector<FakeSensorPeer::Frame> FakeSensorPeer::Frames() const {
    std::lock_guard lock(m_mutex);
    return m_frames;
}

int FakeSensorPeer::Count(int command) const {
    std::lock_guard lock(m_mutex);
    int n = 0;
    for (const Frame& f : m_frames)
        n += (command < 0 || f.Command() == command) ? 1 : 0;
    return n;
}

bool FakeSensorPeer::AwaitMarkers(int count, std::chrono::milliseconds deadline) const {
    std::unique_lock lock(m_mutex);
    // Waits on the condition that Handle notifies once per marker; the predicate also covers
    // markers that arrived before the wait began.
    return m_markerArrived.wait_for(lock, deadline, [&] { return m_markers >= count; });
}

void FakeSensorPeer::ClearFrames() {
    std::lock_guard lock(m_mutex);
    m_frames.clear();
}

// Five bytes masked to 8 bits, then a checksum of the low 8 bits of their sum; e.g. Answer(5, 123,
// 101, 60, 0) sums to 289, so the checksum is 289 & 0xFF = 33.
QByteArray FakeSensorPeer::Answer(int id, int b2, int b3, int b4, int b5) {
    QByteArray r;
    for (int b : {id, b2, b3, b4, b5})
        r.append(static_cast<char>(b & 0xFF));
    r.append(static_cast<char>((id + b2 + b3 + b4 + b5) & 0xFF));
    return r;
}

void FakeSensorPeer::Run() {
    QByteArray pending;
    while (!m_stop) {
        pollfd p{m_pty.MasterFd(), POLLIN, 0};
        // The 10 ms timeout means the stop flag is checked at least that often even when no bytes
        // arrive.
        if (::poll(&p, 1, 10) <= 0)
            continue;
        char buf[256];
        const ssize_t n = ::read(m_pty.MasterFd(), buf, sizeof buf);
        if (n <= 0)
            continue;
        // pending keeps partial frames across reads, and the loop takes every whole frame now
        // available before reading again.
        pending.append(buf, n);
        while (const auto frame = TakeFrame(pending, true)) {
            Frame f;
            f.at = Clock::now();
            // Six bytes per frame; Frame reads the ID at byte 1, the command at byte 2 and the low
            // and high arguments at bytes 3 and 4.
            for (int i = 0; i < 6; ++i)
                f.bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(frame->at(i));
            Handle(f);
        }
    }
}

void FakeSensorPeer::Handle(const Frame& f) {
    QByteArray reply;
    {
        std::lock_guard lock(m_mutex);
        // Markers are counted before the frame is recorded, so they never appear in Frames or
        // Count.
        if (f.Id() == kMarkerId && f.Command() == kMarkerCommand) {
            ++m_markers;
            m_markerArrived.notify_all();
            return;
        }
        m_frames.push_back(f);
        const int id = f.Id();
        auto it = m_devices.find(id);
        if (id == 0) {
            // Broadcasts are obeyed by everyone and answered by no one.
            return;
        }
        if (it == m_devices.end())
            return;
        Device& d = it->second;
        const int command = f.Command();
        // The preamble flag lasts for exactly one following frame to a known device: it is read
        // and cleared here, and only command 105 sets it again.
        const bool preamble = m_preambleSeen;
        m_preambleSeen = false;
        switch (command) {
        case 3:
            reply = Answer(id, d.status[0], d.status[1], d.status[2], d.status[3]);
            break;
        case 103:
            // The ID tag location only takes a value straight after the preamble.
            if (f.Low() != 40 || preamble)
                d.eeprom[f.Low()] = static_cast<uint8_t>(f.High());
            break;
        case 104: {
            // The address is 16 bits built from the low and high bytes, but EEPROM is read at its
            // low 8 bits, so address 296 (40 + 256) answers from bytes 40 and 41, and address 255
            // takes its second byte from byte 0.
            const int address = f.Low() + 256 * f.High();
            if (address == m_dropAddress && m_dropAddressCount > 0) {
                --m_dropAddressCount;
                return;
            }
            // Like the firmware, the answer repeats the command and the address's low byte.
            reply = Answer(id, command, f.Low(), d.eeprom[static_cast<size_t>(address & 0xFF)],
                           d.eeprom[static_cast<size_t>((address + 1) & 0xFF)]);
            break;
        }
        case 100:
            reply = d.waveform;
            break;
        case 105:
            m_preambleSeen = f.Low() == 12 && f.High() == 234;
            break;
        case 119: {
            // Restart: the device moves to the tag now held in its byte 40, replacing any device
            // already at that tag. It is copied first because d refers into the node that erase
            // removes.
            const int newId = d.eeprom[40];
            if (newId != id) {
                Device moved = d;
                m_devices.erase(it);
                m_devices[newId] = moved;
            }
            break;
        }
        case 123:
            reply = Answer(id, command, d.code, d.fwVersion, 0);
            break;
        default:
            break;
        }
        // Drops count only frames that would have been answered, so writes, broadcasts and other
        // unanswered commands do not use up the count.
        if (!reply.isEmpty() && m_drop > 0) {
            --m_drop;
            reply.clear();
        }
    }
    // Written after the lock is released, so a slow write does not hold up the test thread's
    // queries.
    if (!reply.isEmpty())
        m_pty.Write(reply);
}
