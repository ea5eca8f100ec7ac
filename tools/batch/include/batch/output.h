// Standard output of a batch tool and its redirection. What a script writes
// through standard output (echo_text), and what the commands it runs write,
// goes to the terminal unless a redirection sends it to a file or device:
// PRN and LPT1 are one print job through the printer service when the
// redirection ends, NUL discards, CON is the terminal; any other name is a
// file, created anew (an existing one emptied) without world access.
#pragma once
#include <string>
#include <string_view>

namespace zano::batch {

// The texts of a failed redirection.
inline constexpr std::string_view kDupFailed = "Unable to redirect: Dup failed.";
inline constexpr std::string_view kDosCallFailed = "Unable to redirect: DOS call failed.";
inline constexpr std::string_view kRedirectFailed = "Unable to redirect.";

class StandardOutput {
 public:
  virtual ~StandardOutput() = default;
  // Writes CP437 bytes (to a terminal: shown as Unicode).
  virtual void write(std::string_view cp437) = 0;
  // Sends what follows to the target (a trailing ":" dropped; a relative
  // file name lies in `dir`). Empty when done, else the failure text, and
  // output stays where it was.
  virtual std::string redirect(std::string_view target, const std::string& dir) = 0;
  // Output back to where it went before; a print job is sent now.
  virtual void end_redirect() = 0;
};

// What a redirection target names.
enum class TargetKind { kPrinter, kNull, kConsole, kFile, kBad };
TargetKind target_kind(std::string_view target);
// The target with a trailing ":" dropped and blanks trimmed.
std::string target_name(std::string_view target);

// The process's file descriptor 1, redirected with dup and dup2, so that
// the programs a tool runs write where it does.
class FdStandardOutput final : public StandardOutput {
 public:
  FdStandardOutput();
  ~FdStandardOutput() override;
  void write(std::string_view cp437) override;
  std::string redirect(std::string_view target, const std::string& dir) override;
  void end_redirect() override;

 private:
  bool terminal_;       // fd 1 is a terminal when not redirected
  int saved_ = -1;      // fd 1 before the redirection
  int job_ = -1;        // the print job's bytes, while redirected to the printer
  bool redirected_to_terminal_ = false;
};

}  // namespace zano::batch
