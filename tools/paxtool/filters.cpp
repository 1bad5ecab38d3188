// paxtool implode and explode: raw imploded streams, as filters.
#include <cstdio>
#include <memory>

#include "commands.h"
#include "explode.h"
#include "files.h"
#include "report.h"

namespace paxtool {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// A named file, or stdin / stdout for "-" (in binary mode).
class Stream {
 public:
  Stream(const std::string& name, bool output) : name_(name == "-" ? (output ? "stdout" : "stdin") : name) {
    // The standard streams are borrowed: owned_ stays empty, so neither the destructor nor Finish
    // closes them.
    if (name == "-") {
      file_ = output ? stdout : stdin;
      SetBinaryMode(file_);
      return;
    }
    owned_.reset(std::fopen(name.c_str(), output ? "wb" : "rb"));
    if (!owned_) throw ToolError(name, output ? "cannot create" : "cannot open");
    file_ = owned_.get();
  }
  std::FILE* get() const { return file_; }
  const std::string& name() const { return name_; }
  // Must be the last use of the stream, as it closes a named file. Buffered bytes may fail only at
  // the flush or the close, and fclose stands first in its condition so that it runs even after a
  // failed flush; release keeps the destructor from closing the file again.
  void Finish() {
    bool failed = std::fflush(file_) != 0 || std::ferror(file_) != 0;
    if (owned_) failed = std::fclose(owned_.release()) != 0 || failed;
    if (failed) throw ToolError(name_, "write failed");
  }

 private:
  std::string name_;
  FilePtr owned_;
  std::FILE* file_ = nullptr;
};

struct ExplodeContext {
  Stream* in;
  Stream* out;
  bool writeFailed = false;
};

unsigned ReadStep(char* buffer, unsigned* size, void* context) {
  auto* c = static_cast<ExplodeContext*>(context);
  return static_cast<unsigned>(std::fread(buffer, 1, *size, c->in->get()));
}

// Has no way to return an error, so the failure is kept in the context for ExplodeFilter to find
// after decoding.
void WriteStep(char* buffer, unsigned* size, void* context) {
  auto* c = static_cast<ExplodeContext*>(context);
  if (*size != 0 && std::fwrite(buffer, 1, *size, c->out->get()) != *size) c->writeFailed = true;
}

}  // namespace

int ImplodeFilter(const ImplodeFilterOptions& options) {
  Stream in(options.input, false);
  // The input is read and packed before the output is opened, so a failed read does not truncate
  // an existing file.
  std::vector<std::uint8_t> content = ReadAllFrom(in.get(), in.name());
  std::vector<std::uint8_t> stream =
      options.mode ? tarn::Implode(content, {*options.mode, options.dictionaryBits, options.level})
                   : tarn::ImplodeSmallest(content, options.dictionaryBits, nullptr, options.level);
  Stream out(options.output, true);
  if (!stream.empty() && std::fwrite(stream.data(), 1, stream.size(), out.get()) != stream.size())
    throw ToolError(out.name(), "write failed");
  out.Finish();
  return ExitOk;
}

int ExplodeFilter(const std::string& input, const std::string& output) {
  Stream in(input, false);
  Stream out(output, true);
  ExplodeContext context{&in, &out};
  std::vector<std::uint8_t> workArea(tarn::ExplodeWorkAreaSize);
  tarn::ExplodeStatus status = tarn::Explode(&ReadStep, &WriteStep, workArea.data(), &context);
  // ReadStep can return 0 on an error as at the end of input, so this test comes before the
  // status; otherwise a failed read could be reported as a damaged stream.
  if (std::ferror(in.get())) throw ToolError(in.name(), "read failed");
  if (context.writeFailed) throw ToolError(out.name(), "write failed");
  // Finished before the status is judged, so what was decoded ahead of the damage stays in the
  // output.
  out.Finish();
  if (status != tarn::ExplodeStatus::Ok) {
    Report(in.name(), std::string("damaged stream: ") + tarn::ExplodeStatusText(status));
    return ExitFaults;
  }
  return ExitOk;
}

}  // namespace paxtool
