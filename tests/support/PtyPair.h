#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>

// A real pseudo-terminal pair. The program under test opens SlavePath() like any serial device;
// the test plays the peer on the master side with plain reads and writes.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool IsValid() const { return m_master >= 0; }
    QString SlavePath() const { return m_slavePath; }
    int MasterFd() const { return m_master; }

    void Write(const QByteArray& bytes);
    // Reads until `count` bytes arrived or the timeout passed; returns what came.
    QByteArray Read(int count, std::chrono::milliseconds timeout);
    // Reads whatever arrives until the line is quiet for `quiet`.
    QByteArray ReadUntilQuiet(std::chrono::milliseconds quiet);
    // Hangs up the far side, as unplugging a USB converter does: the program's port stays open
    // but no longer takes bytes.
    void Unplug();

private:
    int m_master = -1;
    int m_slaveKeepOpen = -1; // keeps the pty alive while the program closes and reopens it
    QString m_slavePath;
};
