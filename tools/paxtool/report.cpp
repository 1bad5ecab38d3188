#include "report.h"

#include <cstdio>

namespace paxtool {

std::string Printable(std::string_view text, bool escapeNonAscii) {
  std::string out;
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || (escapeNonAscii && u > 0x7F)) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

std::string PrintableCut(std::string_view text) {
  constexpr std::size_t Shown = 64;
  if (text.size() <= Shown) return Printable(text);
  return Printable(text.substr(0, Shown)) + "...(" + std::to_string(text.size()) + " bytes)";
}

bool FaultList::Count(std::string_view kind) {
  ++total_;
  auto it = perKind_.find(kind);
  if (it == perKind_.end()) it = perKind_.emplace(std::string(kind), 0).first;
  return ++it->second <= ShownPerKind;
}

bool FaultList::Add(Fault fault) {
  if (!Count(fault.kind)) return false;
  shown_.push_back(std::move(fault));
  return true;
}

bool FaultList::Add(std::string member, std::string cause) {
  std::string kind = cause.substr(0, cause.find(':'));
  return Add(Fault{std::move(kind), std::move(member), std::move(cause)});
}

void FaultList::Append(const FaultList& other) {
  for (const Fault& f : other.shown_) Add(f);
  for (const auto& [kind, count] : other.LeftOut()) {
    perKind_[kind] += count;
    total_ += count;
  }
}

std::map<std::string, std::uint64_t> FaultList::LeftOut() const {
  std::map<std::string, std::uint64_t> left;
  for (const auto& [kind, count] : perKind_)
    if (count > ShownPerKind) left[kind] = count - ShownPerKind;
  return left;
}

std::vector<std::string> FaultList::LeftOutLines() const {
  std::vector<std::string> lines;
  for (const auto& [kind, count] : LeftOut())
    lines.push_back("and " + std::to_string(count) + " more: " + kind);
  return lines;
}

void ReportFaults(std::string_view file, const FaultList& faults) {
  for (const Fault& f : faults.Shown()) Report(file, f.member.empty() ? f.cause : f.member + ": " + f.cause);
  for (const std::string& line : faults.LeftOutLines()) Report(file, line);
}

void Report(std::string_view file, std::string_view cause) {
  std::string line = "paxtool: ";
  if (!file.empty()) {
    line += Printable(file);
    line += ": ";
  }
  line += cause;
  line += '\n';
  std::fflush(stdout);
  std::fputs(line.c_str(), stderr);
}

}  // namespace paxtool
