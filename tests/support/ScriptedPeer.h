#pragma once

#include "support/PtyPair.h"

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A device on the far side of a real pseudo-terminal that answers each complete six-byte frame
// (synchronised on 0xAA) with whatever the test's responder returns, and records every frame
// with the time it arrived.
class ScriptedPeer {
public:
    using Clock = std::chrono::steady_clock;
    struct Received {
        QByteArray frame;
        Clock::time_point at;
    };
    // Given the frame and its 0-based index, returns the bytes to send back (may be empty).
    using Responder = std::function<QByteArray(const QByteArray& frame, int index)>;

    explicit ScriptedPeer(Responder responder = {});
    ~ScriptedPeer();

    QString DevicePath() const { return m_pty.SlavePath(); }
    // Points KESTA_PORT_<number> at this peer.
    void PublishAsPort(int number) const;
    std::vector<Received> Frames() const;
    int FrameCount() const;
    void SetResponder(Responder responder);
    // Sends bytes at once; a responder may call it to deliver part of its answer early.
    void Send(const QByteArray& bytes);

    // A valid response frame: id, four payload bytes, checksum.
    static QByteArray Response(int id, int b2, int b3, int b4, int b5);

private:
    void Run();

    PtyPair m_pty;
    Responder m_responder;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<Received> m_frames;
    std::thread m_thread;
};
