// End-to-end harness: runs a program in a detached 80 x 25 tmux session (its
// own server socket, no user configuration) with a scratch data directory as
// its current directory, types keys into it and reads the screen back.
//
// The program's run time appends "wait <n>" to a trace file (ZANO_TRACE)
// whenever it waits for a key with none waiting; the harness sends one key at
// a time and waits until the program has read it and waits again, so nothing
// depends on sleeping and an Esc never merges with the key after it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace zano::e2e {

// True when tmux can be run.
bool tmux_available();

class Session {
 public:
  // Starts `argv` (argv[0] a path) in the session. `env` adds NAME=VALUE
  // settings. The data directory is created fresh (mkdtemp) and removed at
  // the end; data_dir() names it so a test can seed files first by passing
  // seed = false and calling start() itself.
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const std::string& data_dir() const { return data_dir_; }
  // Runs the program in another session's data directory (stations, or
  // programs one after the other, on the same files). Before start().
  void use_data_dir(const std::string& dir) { data_dir_ = dir; }
  bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
  // The same, the program run by the session's shell, which stays its
  // parent (as when a user starts it from a prompt).
  bool start_from_shell(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
  // The same for a program without a run time (plain lines, no trace):
  // returns once it is started; wait_for_text tells what it shows.
  bool start_untraced(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
  // Kills the tmux session (the terminal goes away under the shell).
  bool kill_session();
  // Sends a signal to the pane's process (the program, unless started from
  // a shell).
  bool signal(int sig);
  // Waits until the program has written its last trace line (it ended
  // through its run time's exit path).
  bool wait_trace_end(int timeout_ms = 10000);

  // Types a key script ("SMITH{Enter}{Down}{Ctrl-Esc}", runtime/keys.h),
  // each key waiting for the program to read it. False on a timeout or when
  // the program ended before it read every key.
  bool type(std::string_view script, int timeout_ms = 10000);
  // Sends keys without waiting for them to be read. `counted`: the traced
  // program reads them (a later wait_idle waits for it to wait again); not
  // counted: a child program that keeps no trace reads them (the back-up
  // jobs' closing key).
  bool send(std::string_view script, bool counted = true);
  // Waits until the program waits for a key after reading every key sent.
  bool wait_idle(int timeout_ms = 10000);
  // Waits until the program has ended.
  bool wait_end(int timeout_ms = 10000);
  bool ended();

  // Resizes the session's window (what a user does to the terminal).
  bool resize(int cols, int rows);
  // Waits until some row of the screen holds `text` (a redraw that no key
  // caused, after a resize); false when it does not come in time.
  bool wait_for_text(std::string_view text, int timeout_ms = 10000);

  // The 25 rows as UTF-8 (trailing blanks removed), and one row (1-25).
  std::vector<std::string> screen();
  std::string row(int r);
  // The text of row r drawn on a background other than black (a highlight):
  // each lit stretch without its blanks, joined by one blank ("HOS" when
  // only HOS and a blank field are lit).
  std::string lit(int r);
  // The screen with row numbers, for failure messages.
  std::string dump();
  // What went wrong last (for messages).
  const std::string& error() const { return error_; }

 private:
  bool tmux(const std::vector<std::string>& args, std::string* out = nullptr);
  bool send_key(int code);
  long last_wait();  // the n of the trace's last "wait n"; -1 none; -2 ended

  std::string dir_;       // the scratch root (socket, trace, data)
  std::string data_dir_;
  std::string socket_;
  std::string trace_;
  long keys_sent_ = 0;
  bool started_ = false;
  bool from_shell_ = false;
  bool untraced_ = false;
  std::string error_;
};

}  // namespace zano::e2e
