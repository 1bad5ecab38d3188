// Writing names in a folder that someone else could have prepared. An entry
// is always looked at through a handle that does not follow links, and what
// is decided there is what is acted on:
// - an ordinary file (no symbolic link or mount point, one name) is written
//   in place, as any program writes a file, so that a file another program
//   reads while sharing writing is still updated;
// - a symbolic link, a junction or a file with other names loses the name to
//   a new file and is never opened, written or changed through, so a link
//   planted under a member's name cannot aim the installer's writes, or its
//   attribute changes, at a file outside the folder.
// Reparse points of other kinds (cloud placeholders, deduplicated files) are
// ordinary files.
#pragma once

#include <string>

#include "handles.h"

namespace win {

// A file's identity on its volume: its file index. Only entries of one
// volume compare, such as the names of one folder, looked at without
// following links. (The volume's serial is left out: asking for it costs a
// round trip to the mount manager under Wine, a hundred times the rest.)
struct FileIdentity {
  ULONGLONG index = 0;
  bool operator==(const FileIdentity&) const = default;
};

// What holds a name, seen without following links.
struct Entry {
  bool exists = false;
  bool folder = false;
  bool linked = false;  // a symbolic link, a mount point or a hard link
  DWORD attributes = 0;
  DWORD links = 0;  // the number of names
  FileIdentity identity;
};

Entry LookAt(const std::string& path);
// The identity of an open file; all zero when the system does not say.
FileIdentity IdentityOf(HANDLE file);

// The member's file `folder` + `name` (folder with its trailing backslash),
// open for writing and shared for reading, its earlier content gone: an
// ordinary file is stripped of its attributes and written in place; a link
// is taken over by a new file made under a scratch name and moved over it.
// Empty, with the system's error code as the last error, when the name
// cannot be written (a file held without sharing, a folder, no access); no
// scratch file is left then.
UniqueFile CreateMemberFile(const std::string& folder, const std::string& name);

// Moves `from` over `to`, which loses its name: a read-only ordinary file at
// `to` is made writable first (a link keeps its attributes, which may be
// those of a file elsewhere); a junction or folder link is removed, not its
// target. False, with the last error set, when `to` keeps its name.
bool MoveReplacing(const std::string& from, const std::string& to);

// Sets the attributes of the file under `path` (0 clears them), never
// through a link: false, and nothing changed, for a link or a missing entry.
bool SetFileAttributesNoFollow(const std::string& path, DWORD attributes);

// True when both paths name the same file, for example a long name and its
// short alias; both on one volume. False when either is missing.
bool IsSameFile(const std::string& a, const std::string& b);

// A symbolic link, a mount point or junction, or a file with more than one
// hard link.
bool IsLinked(const std::string& path);

#ifdef TARN_TEST_SEAMS
// Test builds only. Wine shows no reparse points: no junctions, and a Unix
// link as the file it points to. A test makes the system report the file or
// folder with `identity`, opened without following links, as Windows reports
// a reparse point: FILE_ATTRIBUTE_REPARSE_POINT among its attributes and
// `tag` as its reparse tag (a junction: an empty folder with
// IO_REPARSE_TAG_MOUNT_POINT). A tag of 0 reports it as it is again.
namespace seam {
void ReportReparsePoint(const FileIdentity& identity, DWORD tag);
}  // namespace seam
#endif

}  // namespace win
