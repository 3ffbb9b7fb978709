#include "core/IDTagChange.h"

#include <algorithm>

QList<int> IDTagChange::AvailableIDTags(const QList<int>& found) {
    QList<int> free;
    for (int id = kLowestIDTag; id <= kHighestIDTag; ++id)
        if (!found.contains(id))
            free << id;
    return free;
}

QString IDTagChange::Remember(UserSelections& s, int newTag) {
    // Stored at once: the search that follows selects the sensor by this key, and a crash before
    // the program closes must not send the user looking for the old tag.
    s.LastDisplayedIDTag = newTag;
    const bool widen = newTag < s.StartSearchID || newTag > s.StopSearchID;
    if (widen) {
        s.StartSearchID = std::min(s.StartSearchID, newTag);
        s.StopSearchID = std::max(s.StopSearchID, newTag);
    }
    SaveUserSelections(s);
    return widen ? QStringLiteral("Search range widened to %1 to %2 to find it")
                       .arg(s.StartSearchID)
                       .arg(s.StopSearchID)
                 : QString();
}
