/*
 * Builds JSON documents in memory and writes each one to stdout in a single piece. Both printing
 * functions describe members through the same helper and append faults through another shared one,
 * so an archive reads alike in either document. Keys come out in the order they are first
 * assigned, because the JSON type keeps insertion order. The two fault arrays are created before
 * any fault is appended; otherwise a run without faults would lack those keys instead of showing
 * empty arrays.
 */
#include "jsonout.h"

#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "shortnames.h"

namespace paxtool {

namespace {

using json = nlohmann::ordered_json;

// ISO 8601 of the DOS stamp, without a zone (extract takes it as UTC);
// null when the stamp is not a valid date and time.
json DateTime(const tarn::DirectoryEntry& e) {
  tarn::CivilTime t = tarn::UnpackDosDateTime({e.DosDate, e.DosTime});
  // A DOS stamp has bits for values no clock shows, such as month 13 or hour 31, so these are
  // turned into null before formatting.
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.hour > 23 || t.minute > 59 || t.second > 59) return nullptr;
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return text;
}

json Member(OpenArchive& archive, const RenameList& renames, const NameCodePage& codePage,
            const tarn::DirectoryEntry& e) {
  json m;
  m["name"] = e.HasValidNameLength() ? json(codePage.Display(e.Name())) : json(nullptr);
  // The lookup uses the upper-cased short name, so case does not matter. A name of invalid length
  // is never read and goes straight to "not found".
  auto it = e.HasValidNameLength() ? renames.longNames.find(UpperAscii(e.Name(), codePage.LeadBytes()))
                                   : renames.longNames.end();
  m["longName"] = it != renames.longNames.end() ? json(codePage.Display(it->second)) : json(nullptr);
  m["size"] = e.UncompressedSize;
  // A stored member reports its uncompressed size here, so the compressed size field of its entry
  // is not used.
  m["packedSize"] = e.IsStored() ? e.UncompressedSize : e.CompressedSize;
  MemberMethod method = MethodOf(archive.source, e);
  m["method"] = method.stored ? "stored" : "imploded";
  // Without a known literal mode both this and the dictionary are null.
  m["literalMode"] = !method.literalMode ? json(nullptr)
                     : *method.literalMode == tarn::LiteralMode::Ascii ? json("ascii") : json("binary");
  m["dictionary"] = method.literalMode ? json(method.dictionary) : json(nullptr);
  m["dateTime"] = DateTime(e);
  char crc[16];
  // A string padded to four hex digits, so 0x1A becomes "001A".
  std::snprintf(crc, sizeof crc, "%04X", static_cast<unsigned>(e.MemberCrc));
  m["crc"] = crc;
  return m;
}

json Members(OpenArchive& archive, const RenameList& renames, const NameCodePage& codePage) {
  json members = json::array();
  for (const tarn::DirectoryEntry& e : archive.directory.entries)
    members.push_back(Member(archive, renames, codePage, e));
  return members;
}

// Appends to the arrays the caller has put in the document. A null file leaves out the "file" key,
// as for a document about a single archive.
void AddFaults(json& document, const FaultList& faults, const std::string* file) {
  for (const Fault& f : faults.Shown()) {
    json item;
    if (file != nullptr) item["file"] = *file;
    item["member"] = f.member.empty() ? json(nullptr) : json(f.member);
    item["kind"] = f.kind;
    item["cause"] = f.cause;
    document["faults"].push_back(std::move(item));
  }
  for (const auto& [kind, count] : faults.LeftOut()) {
    json item;
    if (file != nullptr) item["file"] = *file;
    item["kind"] = kind;
    item["count"] = count;
    document["faultsLeftOut"].push_back(std::move(item));
  }
}

void Print(const json& document) {
  // Bytes that are not valid UTF-8 are replaced instead of making dump throw.
  std::cout << document.dump(2, ' ', false, json::error_handler_t::replace) << '\n';
  std::cout.flush();
}

}  // namespace

void PrintArchiveJson(OpenArchive& archive, const RenameList& renames, const FaultList& faults,
                      const NameCodePage& codePage) {
  json document;
  document["archive"] = PathText(archive.path);
  document["members"] = Members(archive, renames, codePage);
  document["faults"] = json::array();
  document["faultsLeftOut"] = json::array();
  AddFaults(document, faults, nullptr);
  // The sums are 64-bit. A stored member of 100 bytes and one imploded from 400 to 150 give size
  // 500 and packed 250.
  std::uint64_t size = 0, packed = 0;
  for (const tarn::DirectoryEntry& e : archive.directory.entries) {
    size += e.UncompressedSize;
    packed += e.IsStored() ? e.UncompressedSize : e.CompressedSize;
  }
  // "sound" looks at the faults passed in, "damaged" only at those of the directory, so both can
  // be false when only members have faults.
  document["summary"] = {{"members", archive.directory.entries.size()},
                         {"size", size},
                         {"packedSize", packed},
                         {"renamePairs", renames.pairCount},
                         {"faults", faults.Total()},
                         {"sound", faults.Empty()},
                         {"damaged", !DirectoryFaults(archive.directory, archive.source.Size()).empty()}};
  Print(document);
}

void PrintVerifyJson(const std::string& folder, const std::vector<FileFaults>& files, VerifiedArchive archive) {
  json document;
  document["folder"] = folder;
  // With an archive set, its rename list and code page must be set too, since both are
  // dereferenced here.
  if (archive.archive != nullptr)
    document["archive"] = {{"path", PathText(archive.archive->path)},
                           {"members", Members(*archive.archive, *archive.renames, *archive.codePage)}};
  else
    document["archive"] = nullptr;
  document["faults"] = json::array();
  document["faultsLeftOut"] = json::array();
  std::uint64_t total = 0;
  for (const FileFaults& f : files) {
    AddFaults(document, f.faults, &f.file);
    total += f.faults.Total();
  }
  document["summary"] = {{"faults", total}, {"sound", total == 0}};
  Print(document);
}

}  // namespace paxtool
