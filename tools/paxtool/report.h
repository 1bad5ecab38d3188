// paxtool's exit codes, its one error type and its one-line messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace paxtool {

// Exit codes that scripts can rely on.
enum ExitCode : int {
  ExitOk = 0,        // the work is done; the archive is sound
  ExitFaults = 1,    // faults found: damaged data, refused names, renames not made
  ExitFailure = 2,   // usage error, or a file that cannot be read or written
};

// An input/output or usage failure that ends the command: "paxtool: FILE: cause".
class ToolError : public std::runtime_error {
 public:
  ToolError(std::string file, const std::string& cause) : std::runtime_error(cause), file_(std::move(file)) {}
  const std::string& file() const { return file_; }

 private:
  std::string file_;
};

// Names from an archive may hold any byte: control characters are shown as
// \xNN so a hostile name cannot drive the terminal; with `escapeNonAscii`
// bytes above 127 too (bytes that are no text of the names' code page).
std::string Printable(std::string_view text, bool escapeNonAscii = false);

// Printable, cut to a length a message line can bear: a hostile name may be
// megabytes long.
std::string PrintableCut(std::string_view text);

// A fault found in an archive: the member concerned (empty for the archive
// as a whole), the cause, and its kind, the cause without names or numbers.
struct Fault {
  std::string kind;
  std::string member;
  std::string cause;
};

// The faults of one run, bounded: the first ShownPerKind of each kind are
// kept, the others only counted, so a hostile archive with millions of
// faults costs neither memory nor pages of output.
class FaultList {
 public:
  static constexpr std::size_t ShownPerKind = 20;

  // Records the fault; true when it is one of those shown.
  bool Add(Fault fault);
  bool Add(std::string member, std::string cause);  // kind: the cause up to its first ':'
  // As Add, with the cause's text made only when the fault is kept: a
  // million faults of one kind cost a count each.
  template <class CauseText>
  bool Add(std::string_view kind, std::string_view member, CauseText cause) {
    if (!Count(kind)) return false;
    shown_.push_back({std::string(kind), std::string(member), cause()});
    return true;
  }
  void Append(const FaultList& other);

  bool Empty() const { return total_ == 0; }
  std::uint64_t Total() const { return total_; }
  const std::vector<Fault>& Shown() const { return shown_; }
  // Per kind, how many faults were counted but not kept.
  std::map<std::string, std::uint64_t> LeftOut() const;
  // One "and N more: KIND" line per kind with faults left out.
  std::vector<std::string> LeftOutLines() const;

 private:
  bool Count(std::string_view kind);  // true when the fault is to be kept
  std::vector<Fault> shown_;
  std::map<std::string, std::uint64_t, std::less<>> perKind_;
  std::uint64_t total_ = 0;
};

// Writes "paxtool: FILE: cause" (or "paxtool: cause" without a file) to stderr.
void Report(std::string_view file, std::string_view cause);
// Reports each fault shown, "MEMBER: cause", then a line per kind left out.
void ReportFaults(std::string_view file, const FaultList& faults);

}  // namespace paxtool
