#pragma once

#include <QString>

#include <sys/types.h>

// The user's Trash: where it is, making it where the desktop standard allows it to be
// missing, and moving an item into it so that a failure leaves the item where it was.
// Platform differences come from the platform table.
namespace kvn::trash {

// The user's home Trash (desktop standard): the data folder + "/Trash".
QString homeTrash();

// Creates the home Trash with files/ and info/ (mode 0700) where they are missing.
bool makeHomeTrash(QString* error);

// Whether a trashed item's path lies in a Trash folder of this platform: the home Trash or
// the Trash of the volume whose top folder is `volumeTop`, for the user `uid`.
bool liesInTrash(const QString& trashed, const QString& volumeTop, uid_t uid);
// The same, on the item's own volume for this process's user.
bool liesInTrash(const QString& trashed);

// Moves an item to the Trash; on failure returns false with a description for an alert,
// and the item is where it was.
bool moveToTrash(const QString& path, QString* error);

}  // namespace kvn::trash
