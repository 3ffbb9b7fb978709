#pragma once

// A stand-in for the CE test's instrument on a real pseudo-terminal, for what the simulated one
// cannot show: exact replies (short, garbled), silence, and a hang-up. It echoes each command as
// the instrument does, records it, and answers "start" with the scripted reply.

#include "support/PtyPair.h"

#include <QByteArray>
#include <QStringList>
#include <atomic>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

class ScriptedInstrument {
public:
    explicit ScriptedInstrument(QByteArray reply = {}) : m_reply(std::move(reply)) {
        m_thread = std::thread([this] { Run(); });
    }
    ~ScriptedInstrument() { StopThread(); }
    ScriptedInstrument(const ScriptedInstrument&) = delete;
    ScriptedInstrument& operator=(const ScriptedInstrument&) = delete;

    QString DevicePath() const { return m_pty.SlavePath(); }
    QStringList Commands() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_commands;
    }
    // Pulled out: the far side hangs up and the device goes away.
    void Unplug() {
        StopThread();
        m_pty.Unplug();
    }

    // n readings "+v.0000", v counting up from 1, then filler without markers up to `size`.
    static QByteArray CountingRecords(int n, int size = 0) {
        QByteArray out;
        for (int v = 1; v <= n; ++v)
            out += "sc+" + QByteArray::number(v) + ".0000";
        if (out.size() < size)
            out += QByteArray(size - out.size(), 'x');
        return out;
    }

private:
    void StopThread() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    void Run() {
        QByteArray line;
        while (!m_stop) {
            pollfd p{m_pty.MasterFd(), POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0)
                continue;
            char buf[256];
            const ssize_t n = ::read(m_pty.MasterFd(), buf, sizeof buf);
            for (ssize_t i = 0; i < n; ++i) {
                if (buf[i] != '\r') {
                    line += buf[i];
                    continue;
                }
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_commands << QString::fromLatin1(line);
                }
                m_pty.Write(line + '\r');
                if (line == "start")
                    m_pty.Write(m_reply);
                line.clear();
            }
        }
    }

    PtyPair m_pty;
    QByteArray m_reply;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    QStringList m_commands;
    std::thread m_thread;
};
