/*
 * The constructor starts a thread that runs Run until destruction. Run polls the master side in 20
 * ms slices so the stop flag is seen, splits arrivals into frames without checking checksums,
 * records each frame and writes back the responder's answer. The mutex guards the frame list and
 * the responder, which the test's thread reads or replaces through Frames, FrameCount and
 * SetResponder.
 */
#include "support/ScriptedPeer.h"

#include "support/FrameSplitter.h"

#include <poll.h>
#include <unistd.h>

ScriptedPeer::ScriptedPeer(Responder responder) : m_responder(std::move(responder)) {
    // m_thread is declared last, so the pty, responder and mutex are already constructed when Run
    // starts.
    m_thread = std::thread([this] { Run(); });
}

ScriptedPeer::~ScriptedPeer() {
    m_stop = true;
    m_thread.join();
}

void ScriptedPeer::PublishAsPort(int number) const {
    qputenv(qPrintable(QStringLiteral("KESTA_PORT_%1").arg(number)), DevicePath().toLocal8Bit());
}

std::vector<ScriptedPeer::Received> ScriptedPeer::Frames() const {
    std::lock_guard lock(m_mutex);
    return m_frames;
}

int ScriptedPeer::FrameCount() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_frames.size());
}

void ScriptedPeer::SetResponder(Responder responder) {
    std::lock_guard lock(m_mutex);
    m_responder = std::move(responder);
}

void ScriptedPeer::Send(const QByteArray& bytes) {
    m_pty.Write(bytes);
}

QByteArray ScriptedPeer::Response(int id, int b2, int b3, int b4, int b5) {
    QByteArray r;
    for (int b : {id, b2, b3, b4, b5})
        r.append(static_cast<char>(b));
    // The checksum is the sum modulo 256, the same rule TakeFrame checks: Response(1, 2, 3, 4, 5)
    // ends in 15.
    r.append(static_cast<char>((id + b2 + b3 + b4 + b5) % 256));
    return r;
}

void ScriptedPeer::Run() {
    QByteArray pending;
    while (!m_stop) {
        pollfd p{m_pty.MasterFd(), POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN))
            continue;
        char buf[256];
        const ssize_t n = ::read(m_pty.MasterFd(), buf, sizeof buf);
        if (n <= 0)
            continue;
        // Every frame cut from the same read gets this one timestamp.
        const auto now = Clock::now();
        pending.append(buf, n);
        while (const auto taken = TakeFrame(pending, false)) {
            const QByteArray& frame = *taken;
            Responder responder;
            int index = 0;
            {
                std::lock_guard lock(m_mutex);
                index = static_cast<int>(m_frames.size());
                m_frames.push_back({frame, now});
                // The responder is copied under the lock and called outside it, so a responder can
                // call FrameCount or Send without deadlocking.
                responder = m_responder;
            }
            if (responder)
                m_pty.Write(responder(frame, index));
        }
    }
}
