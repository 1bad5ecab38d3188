// paxtool's exit codes, its one error type and its one-line messages.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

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

// Writes "paxtool: FILE: cause" (or "paxtool: cause" without a file) to stderr.
void Report(std::string_view file, std::string_view cause);

}  // namespace paxtool
