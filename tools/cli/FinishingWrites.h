#pragma once

#include <QStringList>
#include <QtGlobal>
#include <csignal>

class SensorCommunication;

// A command that writes to a sensor must not stop half-way: the sensor would hold part of the
// new values and nothing would say which. While one of these lives, the first Ctrl-C or SIGTERM
// only says "finishing the write (Ctrl-C again to abort)" and lets the writes and the read-back
// run to their end; the second ends the command before the link's next frame, naming the values
// that had gone to the sensor. Either way the command exits 130. Commands that only read keep
// the default: a signal ends them at once.
class FinishingWrites {
public:
    static constexpr int kExitInterrupted = 130;

    explicit FinishingWrites(SensorCommunication& link);
    ~FinishingWrites();
    FinishingWrites(const FinishingWrites&) = delete;
    FinishingWrites& operator=(const FinishingWrites&) = delete;

    // The command's own exit code, or 130 once a signal asked it to stop.
    int ExitCode(int code) const;

    // The parameters (EEPROM fields, in address order) that EEPROM write frames sent since
    // `after` (a traffic sequence number) reached, a field written only in part marked so. With
    // `planned` (the bytes the command meant to write, the others already holding their new
    // value) a field is whole once its planned bytes went out.
    static QStringList WrittenSince(const SensorCommunication& link, quint64 after,
                                    const QList<int>* planned = nullptr);

    // The command writes only these bytes (filled in before the first write goes out).
    void SetPlannedWrites(const QList<int>* planned) { m_planned = planned; }

private:
    void AbortIfAskedTwice() const;

    SensorCommunication& m_link;
    quint64 m_firstEntry;
    const QList<int>* m_planned = nullptr;
    struct sigaction m_oldInt {};
    struct sigaction m_oldTerm {};
};
