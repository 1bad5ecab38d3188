// Writing names in a folder that someone else could have prepared. An entry
// is always looked at through a handle that does not follow links, and what
// is decided there is what is acted on:
// - an ordinary file (no symbolic link or mount point, one name) is written
//   in place, as any program writes a file, so that a file another program
//   reads while sharing writing is still updated;
// - a symbolic link, a junction (any reparse point that stands for another
//   name) or a file with other names loses the name to a new file and is
//   never opened, written or changed through, so a link planted under a
//   member's name cannot aim the installer's writes, or its attribute
//   changes, at a file outside the folder.
// Reparse points of other kinds (cloud placeholders, deduplicated and
// compressed files) are ordinary files, written in place as such.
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
  // Opened without following, the entry showed another file all the same:
  // a platform that follows links (Wine, with a Unix link) reached its target.
  bool followed = false;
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
// `to` is made writable first; a read-only file with other names keeps
// them, its content and its attributes (a link to elsewhere keeps its
// attributes); a junction or folder link is removed through the link
// itself, never its target, and stays where the platform reaches only its
// target. False, with the last error set, when `to` keeps its name.
bool MoveReplacing(const std::string& from, const std::string& to);

// Gives `from` the name `to` where that is free (or names the same file in
// another case), never replacing a file. An entry that shows another file
// (a platform that follows links: Wine would move what a Unix link points
// to) keeps its name. `before` and `after` receive the file's identity
// under each name (a volume may number a file anew when it is renamed: FAT,
// to a longer name); `before` is left as it was when `from` could not be
// looked at. False, with the last error set, when `from` keeps its name.
bool MoveToFreeName(const std::string& from, const std::string& to, FileIdentity& before, FileIdentity& after);

// Sets the attributes of the file under `path` (0 clears them), never
// through a link: false, and nothing changed, for a link or a missing entry.
bool SetFileAttributesNoFollow(const std::string& path, DWORD attributes);

// True when both paths name the same file, for example a long name and its
// short alias; both on one volume. False when either is missing.
bool IsSameFile(const std::string& a, const std::string& b);

// A symbolic link, a mount point or junction (any name surrogate), or a file
// with more than one hard link.
bool IsLinked(const std::string& path);

#ifdef TARN_TEST_SEAMS
// Test builds only: Wine shows one kind of volume, with stable file indexes,
// no reparse points and no access lists; these make the system answer as
// Windows documents it elsewhere.
namespace seam {
// Wine shows a Unix link as the file it points to, and no junctions. The
// file or folder with `identity`, opened without following links, shows
// FILE_ATTRIBUTE_REPARSE_POINT and `tag` as its reparse tag (a junction: an
// empty folder with IO_REPARSE_TAG_MOUNT_POINT); with UnreadableTag the
// query for its tag fails. A tag of 0 reports it as it is again.
constexpr DWORD UnreadableTag = ~DWORD{0};
void ReportReparsePoint(const FileIdentity& identity, DWORD tag);
// A file whose deletion is pending: opening it fails with
// ERROR_ACCESS_DENIED, as DeleteFile's remarks say (Wine opens it).
void ReportDeletePending(const FileIdentity& identity, bool pending);
// A folder whose access list lets one change files but not add them
// (FILE_ADD_FILE withheld): while on, every CREATE_NEW fails with
// ERROR_ACCESS_DENIED, for a name that is there too.
void RefuseNewFiles(bool refuse);
// FAT numbers a file by where its directory entry lies, and renaming it to
// a longer name moves the entry (BY_HANDLE_FILE_INFORMATION, remarks on the
// file ID): while on, a file's identity changes while it bears a name of
// more than 12 characters. Also on when setup.exe (a test build) starts with
// TARN_SEAM_FAT_NUMBERING set in its environment.
void RenumberLongNames(bool renumber);
// Called with the member's path between the look at an older file and its
// opening for writing: a test changes what the name holds there.
void SetBeforeReopen(void (*change)(const std::string& path));
}  // namespace seam
#endif

}  // namespace win
