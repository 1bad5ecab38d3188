// Taking over a name in a folder that someone else could have prepared:
// whatever holds the name (an older file, a symbolic link, a junction, a
// hard link to a file elsewhere) loses it to a new file, and is never opened
// or written through. So a link planted under a member's name cannot aim the
// installer's writes, or its attribute changes, at a file outside the folder.
//
// The rule holds even where the platform shows a link as a plain file (Wine
// shows a Unix symbolic link so): names are replaced by a move, which acts
// on the folder entry alone, never by opening what the name points to.
#pragma once

#include <string>

#include "handles.h"

namespace win {

// A new file under `folder` + `name` (folder with its trailing backslash),
// open for writing and shared for reading. It is made under a scratch name
// in the same folder and then moved over the name. Empty, with the system's
// error code as the last error, when the name cannot be taken over: a file
// in use, a folder, no access.
UniqueFile CreateReplacing(const std::string& folder, const std::string& name);

// Moves `from` over `to`, which loses its name whatever it is. A read-only
// ordinary file at `to` (of an earlier installation) is made writable first;
// a link is left as it is, since its attributes may be those of the file it
// points to. A junction or folder link at `to` is removed, not its target.
// False, with the last error set, when `to` keeps its name.
bool MoveReplacing(const std::string& from, const std::string& to);

// True when both paths name the same file (the same volume serial number
// and file index), for example a long name and its short alias. A link
// counts as itself where the platform shows it. False when either is missing.
bool IsSameFile(const std::string& a, const std::string& b);

// A reparse point (symbolic link, junction, mount point) or a file with more
// than one hard link, as far as the platform shows it.
bool IsLinked(const std::string& path);

}  // namespace win
