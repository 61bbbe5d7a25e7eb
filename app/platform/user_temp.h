#pragma once
// Folders of this user inside the system's temporary folder that outlive one
// run ("Plumwick PDFs", "Plumwick print"). The shared temporary folder is
// writable by everyone, so they sit in one folder of our own, mode 0700,
// that is checked to be ours and no link before anything goes into it.
#include <QString>

namespace plumwick {

// The user's private folder in `parent` (the system's temporary folder when
// empty), made when missing. Throws FileSystemError when it cannot be made,
// or when what stands under its name is not a folder of this user.
QString userTempRoot(const QString& parent = {});
// The named folder inside it, made when missing.
QString userTempFolder(const QString& name, const QString& parent = {});
// Removes the named folder with everything in it (never following a link),
// then makes it again empty.
QString freshUserTempFolder(const QString& name, const QString& parent = {});

}  // namespace plumwick
