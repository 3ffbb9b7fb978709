#pragma once

#include <QString>

// The program's two fixed folders. On Windows they are C:\Ondo and C:\CeTest as users know them;
// elsewhere ~/Ondo and ~/CeTest, or under $KESTA_DATA_ROOT when it is set (tests, demos).
namespace FixedFolders {
QString Ondo();
QString CeTest();
// Path of a file inside the Ondo folder, in the platform's own spelling (for texts shown to users).
QString OndoFile(const QString& name);
// Creates the folder if missing; false when it cannot be made.
bool Ensure(const QString& folder);
} // namespace FixedFolders
