#pragma once

#include "FakeSensorPeer.h"
#include "link/SensorCommunication.h"

#include <cstdint>
#include <memory>

// One sensor behaviour held against both kinds of bus: the scripted peer (written by hand here,
// every frame's bytes on record) and kesta-sim (an independent implementation of the firmware
// side, so a misreading shared by the model and the peer cannot hide). A test's table of cases
// runs each row on both.
enum class BusKind { ScriptedPeer, Simulator };

class EitherBus {
public:
    virtual ~EitherBus() = default;
    virtual const char* Name() const = 0;
    // Open on this bus at the lowered frame spacing.
    SensorCommunication& Link() { return m_link; }

    // A sensor of this code and firmware at idTag whose EEPROM holds `marker` at 239 (where
    // firmware 69 on keeps its plus mark).
    virtual void Add(int idTag, int code, int firmware, uint8_t marker) = 0;
    virtual bool Has(int idTag) const = 0;
    // Frames with this command since the last ClearFrames; count after an answered exchange, by
    // then every frame sent before it has arrived.
    virtual int Frames(int command) const = 0;
    virtual void ClearFrames() = 0;
    // The sensor at idTag answers nothing until Answer(idTag).
    virtual void Silence(int idTag) = 0;
    virtual void Answer(int idTag) = 0;
    // The scripted peer, for the checks of exact bytes only it keeps; null on the simulator.
    virtual FakeSensorPeer* Peer() { return nullptr; }

protected:
    SensorCommunication m_link;
};

// An empty bus of that kind with the link open on it; null (and a test failure) when it cannot
// be started.
std::unique_ptr<EitherBus> OpenBus(BusKind kind);

constexpr BusKind kBothBuses[] = {BusKind::ScriptedPeer, BusKind::Simulator};
