#pragma once

#include <QList>
#include <QString>

class AppState;

// What the search needs from the window that runs it.
class SearchHost {
public:
    virtual ~SearchHost() = default;
    // Adds a line to the message list; returns its index.
    virtual int Message(const QString& text) = 0;
    // Appends text to an existing line and repaints it (the search's progress dots).
    virtual void AppendToMessage(int index, const QString& text) = 0;
    // Empties the ID-tag list before a pass and fills it after (selecting lastDisplayed).
    virtual void ClearSensorList() = 0;
    virtual void FillSensorList(const QList<int>& found, int lastDisplayed) = 0;
    // The no-timeout search hides the "Establish Communication" button while it waits.
    virtual void HideEstablishComm() = 0;
    virtual void ProcessEvents() = 0;
    // True when the window is closing: a search that repeats until a sensor answers gives up.
    virtual bool Abandoned() const { return false; }
};

struct SearchOptions {
    int start = 1;
    int stop = 32;
    int port = 1;
    int lastDisplayedIDTag = 1;
    bool oneSensor = false;
    bool noTimeout = false;
    bool searchUntilFound = false;
};

// Walks the ID tags from start to stop: a status request, then identification; accepts the
// family, lists bootloader-only units, reports foreign devices. Fills app's sensor table and
// found list. The port must be open.
void SearchForSensors(AppState& app, SearchHost& host, const SearchOptions& options);

// Family codes accepted on identification alone, and those that also need the marker byte.
bool IsFamilyCode(int code);
bool NeedsPlusMarker(int code);
