/*
 * Turns a command line into one back-up or restore run and holds the conversation with the user on
 * the terminal. Both entry points install the signal handlers and strip the shared flags, then
 * settle the work: a back-up from the program's own name or its arguments, a restore from an
 * argument or a numbered list. The job gets callbacks for its messages and for the interrupt flag,
 * which the signal handler sets and the keyboard loops also watch. A bad command line ends with
 * the usage text before a job starts and without the key prompt.
 */
#include "backup/console.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "runtime/paths.h"

namespace zano::backup {
namespace {

// Written by the signal handler and read by ordinary code, hence volatile sig_atomic_t. Once set
// it stays set, so every later wait or prompt also sees the interrupt.
volatile sig_atomic_t g_interrupt = 0;

void on_signal(int) { g_interrupt = 1; }

// The length is passed on because a string_view need not end in a null. The flush shows progress
// at once even when stdout is a pipe or a file.
void out(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// The text is upper-cased first, so "b:" becomes "B:" and gives drive B, while an empty text or
// "backup" gives the default Target. Anything else, such as "AB" or "1:", gives nullopt, which the
// caller answers with the usage text.
std::optional<Target> parse_target(std::string t) {
  for (char& c : t)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  if (t.empty() || t == "BACKUP") return Target{};
  if ((t.size() == 1 || (t.size() == 2 && t[1] == ':')) && t[0] >= 'A' && t[0] <= 'Z')
    return Target{Target::kDrive, t[0]};
  return std::nullopt;
}

constexpr const char* kBackupUsage =
    "usage: zanobackup [--wait SECONDS] [--no-key] KIND [TARGET]\n"
    "       zanobackup [--wait SECONDS] [--no-key] --all [--with FOLDER] [TARGET]\n"
    "  KIND: MDATA SDATA FDATA IDATA CDATA ZNBAK INSBAK CODBAK, or --all (every group)\n"
    "  FOLDER: one more folder of the data directory for the every-group back-up (BACKUP\\STAGE)\n"
    "  TARGET: BACKUP (the back-up folder, the default) or a drive letter (A, B:)\n"
    "Under the names MDATA.BAT ... CODBAK_B.EXE the name chooses kind and target.";

constexpr const char* kRestoreUsage =
    "usage: zanorestore [--wait SECONDS] [--no-key] [--list | --newest | ARCHIVE]\n"
    "  without a choice: lists the archives and asks which to restore\n"
    "  --newest: the newest archive of every group\n"
    "  ARCHIVE: a path, or an archive's name in the back-up or drive folders";

}  // namespace

void install_interrupt_handlers() {
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  // sa_flags is zero, without SA_RESTART, so a signal makes a blocked read() return EINTR. The
  // loops in wait_for_key and read_line depend on that to notice the flag.
  for (int sig : {SIGINT, SIGHUP, SIGTERM, SIGQUIT}) sigaction(sig, &sa, nullptr);
  // With SIGPIPE ignored, writing to a closed pipe returns an error instead of ending the process
  // in the middle of a job.
  signal(SIGPIPE, SIG_IGN);
}

bool interrupt_requested() { return g_interrupt != 0; }

JobOptions console_options(double wait_seconds) {
  JobOptions o;
  o.wait_seconds = wait_seconds;
  o.say = out;
  o.interrupted = interrupt_requested;
  return o;
}

// Does nothing when stdin is not a terminal, so scripts do not hang here, or when an interrupt has
// already come. From the first tcsetattr on, the paths lead to the last one, which puts the user's
// terminal settings back; an early return added between them would leave the shell without echo.
void wait_for_key() {
  if (!isatty(STDIN_FILENO) || interrupt_requested()) return;
  struct termios old {};
  if (tcgetattr(STDIN_FILENO, &old) != 0) return;
  struct termios raw = old;
  // Without ICANON a single key is delivered at once, without Enter. Without ISIG, Ctrl-C is a
  // plain key that ends the wait rather than a signal.
  raw.c_lflag &= ~tcflag_t(ICANON | ECHO | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  out("");
  std::fputs("Press any key to continue", stdout);
  std::fflush(stdout);
  char c;
  while (::read(STDIN_FILENO, &c, 1) < 0 && errno == EINTR && !interrupt_requested()) {
  }
  // The rest of a key's sequence (an arrow, a function key) goes with it.
  raw.c_cc[VMIN] = 0;
  // VTIME counts tenths of a second: with VMIN 0 a read returns 0 once 0.1 s passes without input,
  // which ends the draining loop.
  raw.c_cc[VTIME] = 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  char rest[32];
  while (::read(STDIN_FILENO, rest, sizeof rest) > 0) {
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &old);
  std::fputc('\n', stdout);
}

// Reads one byte at a time so that nothing after the newline is taken from the next prompt. End of
// input or a read error after some text still yields that text as a line; with no text, or on an
// interrupt, the result is false. Carriage returns are dropped wherever they stand.
bool read_line(std::string* line) {
  line->clear();
  for (;;) {
    char c;
    ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) {
      if (interrupt_requested()) return false;
      continue;
    }
    if (n <= 0) return !line->empty();
    if (c == '\n') return true;
    if (c != '\r') *line += c;
  }
}

// Takes --wait and --no-key from any position and leaves the other arguments in their order. On
// false, args is unchanged, but flags may already hold values from earlier arguments.
bool take_common_flags(std::vector<std::string>* args, CommonFlags* flags, std::string* problem) {
  std::vector<std::string> rest;
  for (size_t i = 0; i < args->size(); ++i) {
    const std::string& a = (*args)[i];
    if (a == "--no-key") {
      flags->no_key = true;
    } else if (a == "--wait") {
      char* end = nullptr;
      double w = i + 1 < args->size() ? std::strtod((*args)[i + 1].c_str(), &end) : -1;
      // The number must use up its whole argument: "5x" leaves end at the x and is refused. A
      // missing argument is caught by the index test, before end is read.
      if (i + 1 >= args->size() || !end || *end || w < 0 || w > 3600) {
        *problem = "--wait wants a number of seconds from 0 to 3600";
        return false;
      }
      flags->wait_seconds = w;
      ++i;
    } else {
      rest.push_back(a);
    }
  }
  *args = rest;
  return true;
}

int backup_main(std::string_view argv0, std::vector<std::string> args) {
  install_interrupt_handlers();
  (void)data_dir();  // fixed at start
  CommonFlags flags;
  std::string problem;
  if (!take_common_flags(&args, &flags, &problem)) {
    std::fprintf(stderr, "%s\n%s\n", problem.c_str(), kBackupUsage);
    return kFailed;
  }
  // The every-group form may take one more folder of the data directory.
  std::string extra;
  // Runs before the kind and target are read by position. "--all --with STAGE B:" becomes "--all
  // B:" with extra set to STAGE.
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--with") continue;
    bool all = std::find(args.begin(), args.end(), "--all") != args.end();
    // A second --with is refused because extra is already filled, and a following word that starts
    // with '-' is taken for a forgotten folder name.
    if (i + 1 >= args.size() || !extra.empty() || !all || args[i + 1].empty() || args[i + 1][0] == '-') {
      std::fprintf(stderr, "--with names one folder, with --all only\n%s\n", kBackupUsage);
      return kFailed;
    }
    extra = args[i + 1];
    args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
    // The erased pair moves the next argument into slot i, so the index steps back to look at it.
    // At i == 0 the unsigned value wraps round and the loop's ++i brings it to 0 again.
    --i;
  }
  // A name such as MDATA.BAT settles both kind and target, so beside it only the common flags are
  // allowed; any remaining argument or a --with folder is a usage error.
  std::optional<NamedJob> job = job_for_program_name(argv0);
  if (job && !extra.empty()) {
    std::fprintf(stderr, "%s\n", kBackupUsage);
    return kFailed;
  }
  if (!job) {
    if (args.empty() || args.size() > 2) {
      std::fprintf(stderr, "%s\n", kBackupUsage);
      return kFailed;
    }
    const ArchiveKind* kind = args[0] == "--all" ? archive_kind("ALL") : archive_kind(args[0]);
    auto target = parse_target(args.size() > 1 ? args[1] : "");
    if (!kind || !target) {
      std::fprintf(stderr, "%s\n", kBackupUsage);
      return kFailed;
    }
    job = NamedJob{kind, *target};
  } else if (!args.empty()) {
    std::fprintf(stderr, "%s\n", kBackupUsage);
    return kFailed;
  }
  BackupResult r = run_backup(*job->kind, job->target, console_options(flags.wait_seconds), extra);
  if (!flags.no_key) wait_for_key();
  return r.code;
}

int restore_main(std::vector<std::string> args) {
  install_interrupt_handlers();
  (void)data_dir();
  CommonFlags flags;
  std::string problem;
  if (!take_common_flags(&args, &flags, &problem) || args.size() > 1) {
    // With too many arguments problem is empty, and the newline after it is left out too, so the
    // usage text does not start with a blank line.
    std::fprintf(stderr, "%s%s%s\n", problem.c_str(), problem.empty() ? "" : "\n", kRestoreUsage);
    return kFailed;
  }
  JobOptions o = console_options(flags.wait_seconds);
  auto finish = [&](int code) {
    if (!flags.no_key) wait_for_key();
    return code;
  };
  std::vector<ArchiveInfo> archives = list_archives();
  std::vector<RestoreStep> steps;
  std::string choice = args.empty() ? "" : args[0];
  if (choice == "--newest") {
    steps = newest_of_every_group(archives);
  } else if (!choice.empty() && choice != "--list") {
    std::string path = choice;
    // A choice with a slash is used as a path as it stands. A bare name is looked up among the
    // listed archives, where the last match wins; without a match it stays a path relative to the
    // current folder.
    if (choice.find('/') == std::string::npos) {
      for (const auto& a : archives)
        if (dos_base_name(a.path) == choice) path = a.path;
    }
    steps.push_back({path, {}});
  } else {
    if (archives.empty()) {
      out("No archives in the back-up folder or the drive folders.");
      return finish(kNothingFound);
    }
    out("Archives, oldest first:");
    for (size_t i = 0; i < archives.size(); ++i) {
      const auto& a = archives[i];
      std::string groups;
      for (Group g : a.name.kind->groups) groups += std::string(groups.empty() ? "" : ", ") + group_title(g);
      char num[32];
      std::snprintf(num, sizeof num, "%3zu  ", i + 1);
      std::string line = std::string(num) + dos_base_name(a.path) + "  " + grouped(a.size) + " bytes  (" +
                         a.folder_label + ")";
      // The groups go on lines of their own, split between names, where the
      // terminal would break a word at its last column.
      constexpr size_t kColumns = 80;
      const std::string indent(7, ' ');
      // The 2 is the gap before the groups. The three groups of ZNBAK take 39 columns, so a line
      // of 39 still holds them (39 + 2 + 39 = 80) and one of 40 does not.
      if (line.size() + 2 + groups.size() <= kColumns) {
        out(line + "  " + groups);
        continue;
      }
      out(line);
      line = indent;
      size_t from = 0;
      while (from < groups.size()) {
        size_t comma = groups.find(", ", from);
        // The name keeps its comma, and from then skips both comma and space. The five groups of
        // ALL come to 68 characters, which with the indent of 7 make 75 and fit on one line.
        std::string name = groups.substr(from, comma == std::string::npos ? std::string::npos : comma + 1 - from);
        from = comma == std::string::npos ? groups.size() : comma + 2;
        // A line that holds only the indent is never printed, so a name too long for the width
        // still gets a line and the loop moves on.
        if (line.size() > indent.size() && line.size() + 1 + name.size() > kColumns) {
          out(line);
          line = indent;
        }
        line += (line.size() > indent.size() ? " " : "") + name;
      }
      out(line);
    }
    if (choice == "--list") return finish(kDone);
    if (!isatty(STDIN_FILENO)) {
      out("Name the archive to restore, or --newest.");
      return kFailed;
    }
    out("");
    out("Restore which (its number; Enter: the newest archive of every group; Q: quit)? ");
    std::string line;
    // End of input and an interrupt make read_line return false, and both count as quitting.
    if (!read_line(&line) || line == "q" || line == "Q") {
      out("Nothing was restored.");
      return finish(kDone);
    }
    if (line.empty()) {
      steps = newest_of_every_group(archives);
    } else {
      char* end = nullptr;
      long n = std::strtol(line.c_str(), &end, 10);
      // n < 1 is tested before the cast to size_t, where a negative number would turn into a huge
      // one. A tail as in "2x" is refused too.
      if (!end || *end || n < 1 || size_t(n) > archives.size()) {
        out("No archive has that number; nothing was restored.");
        return finish(kFailed);
      }
      steps.push_back({archives[size_t(n - 1)].path, {}});
    }
    out("Every station must have left the programs. Restore now (Y/N)? ");
    // Only y or Y goes on; Enter alone, end of input or an interrupt leaves the data as it is. An
    // archive or --newest given on the command line skips this question.
    if (!read_line(&line) || (line != "y" && line != "Y")) {
      out("Nothing was restored.");
      return finish(kDone);
    }
  }
  RestoreResult r = run_restore(steps, o);
  return finish(r.code);
}

}  // namespace zano::backup
