#pragma once

#include "core/BusSearch.h"

// A search host for benches: the search's messages go nowhere; only its timing matters.
struct QuietSearchHost : SearchHost {
    int Message(const QString&) override { return 0; }
    void AppendToMessage(int, const QString&) override {}
    void ClearSensorList() override {}
    void FillSensorList(const QList<int>&, int) override {}
    void HideEstablishComm() override {}
    void ProcessEvents() override {}
};
