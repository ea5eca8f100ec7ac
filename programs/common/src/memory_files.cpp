/*
 * Holds the four settings groups in one shared instance and moves each between memory and the file
 * its declaration names. Two sets of entry points work on those same objects. The plain readers
 * ignore a failed read and leave the group empty, while the cstm ones create a missing file, stop
 * on other read errors and report failed writes. Both sets go through memory_file_read and
 * memory_file_write.
 */
#include "common/memory_files.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "datafile/fileio.h"
#include "runtime/notice.h"
#include "runtime/paths.h"
#include "runtime/records.h"
#include "runtime/run.h"

namespace zano {
namespace {

struct Groups {
  UserConfigRecord user;
  SelectedPrinterRecord printer;
  PrinterMenuNamesRecord names;
  LaserFlagRecord laser;
  Groups() {
    names.set_string("MENU_NAME1", "User Option I");
    names.set_string("MENU_NAME2", "User Option II");
    names.set_string("MENU_NAME3", "User Option III");
  }
};

// Built on the first call, so the default menu names are in place before a read or save can use
// them.
Groups& groups() {
  static Groups g;
  return g;
}

std::string host_path(const FileDecl& decl) {
  auto p = dos_path(decl.name);
  return p ? *p : std::string(decl.name);
}

std::string error_message(const FileDecl& decl, int code) {
  return std::string(decl.name) + " - Error: " + record_error_text(code);
}

// ZANOCSTM's read: a missing file is created with the group's values.
void owner_get(Record& group) {
  // Reading into a copy keeps the group's present values when the read fails, since
  // memory_file_read blanks its target first. Those values are what a newly created file receives.
  Record read = group;
  int r = memory_file_read(read, group.decl().record_size);
  if (r == 0) {
    group = read;
    return;
  }
  if (r == dos_error::kFileNotFound) {
    int w = memory_file_write(group, group.decl().record_size);
    if (w != 0) notify_user(error_message(group.decl(), w));
    return;
  }
  stop(record_error_text(r));
}

int owner_save(Record& group) {
  int w = memory_file_write(group, group.decl().record_size);
  if (w != 0) notify_user(error_message(group.decl(), w));
  return w;
}

// Saves first and blanks only the copy in memory, so the file keeps the values. After a failed
// save the group stays filled and nothing is lost.
int owner_clear(Record& group) {
  int w = owner_save(group);
  if (w == 0) group.blank_all();
  return w;
}

}  // namespace

UserConfigRecord& user_config() { return groups().user; }
SelectedPrinterRecord& selected_printer() { return groups().printer; }
PrinterMenuNamesRecord& printer_menu_names() { return groups().names; }
LaserFlagRecord& laser_flag() { return groups().laser; }
void reset_settings_groups() { groups() = Groups(); }

int memory_file_read(Record& group, size_t length) {
  group.blank_all();
  length = std::min(length, group.bytes().size());
  FileHandle h = file_open(host_path(group.decl()), kOpenRead);
  if (h == kNoFile) return file_last_error();
  // The buffer starts as an empty group, so what a short file lacks stays empty.
  std::vector<uint8_t> buffer = group.bytes();
  // One read may deliver fewer bytes than asked for, so the loop goes on until length is reached
  // or a read gives nothing more.
  size_t got = 0;
  while (got < length) {
    long n = file_read(h, buffer.data() + got, length - got);
    if (n <= 0) break;
    got += size_t(n);
  }
  file_close(h);
  group.assign(buffer.data(), length);
  return 0;
}

int memory_file_write(const Record& group, size_t length) {
  length = std::min(length, group.bytes().size());
  std::string target = host_path(group.decl());
  // The new contents go to a file of their own, named with the process id, and replace the target
  // after write, commit and close have all succeeded. A failure on the way leaves the old file as
  // it was.
  std::string fresh = target + ".~" + std::to_string(::getpid());
  FileHandle h = file_create(fresh);
  if (h == kNoFile) return file_last_error();
  // A failed step must never yield 0, which callers take as success, so a missing error code
  // becomes a general failure.
  auto error = [] { return file_last_error() ? int(file_last_error()) : int(dos_error::kGeneralFailure); };
  int r = 0;
  if (file_write(h, group.bytes().data(), length) != 0 || file_commit(h) != 0) r = error();
  if (file_close(h) != 0 && r == 0) r = error();
  if (r == 0 && file_replace(fresh, target) != 0) r = error();
  if (r != 0) file_delete(fresh);
  return r;
}

// These readers report nothing: a file that cannot be read leaves the group empty.
void MEMGET(size_t length) { (void)memory_file_read(user_config(), length); }
void MEMGET2() { (void)memory_file_read(selected_printer(), kSelectedPrinterFile.record_size); }
void MEMGET4() { (void)memory_file_read(laser_flag(), kLaserFlagFile.record_size); }

namespace cstm {
void MEMGET() { owner_get(user_config()); }
void MEMGET2() { owner_get(selected_printer()); }
void MEMGET3() { owner_get(printer_menu_names()); }
void MEMGET4() { owner_get(laser_flag()); }
int MEMSAVE() { return owner_save(user_config()); }
int MEMSAVE2() { return owner_save(selected_printer()); }
int MEMSAVE3() { return owner_save(printer_menu_names()); }
int MEMSAVE4() { return owner_save(laser_flag()); }
int MEMCLEAR() { return owner_clear(user_config()); }
int MEMCLR2() { return owner_clear(selected_printer()); }
int MEMCLR3() { return owner_clear(printer_menu_names()); }
int MEMCLR4() { return owner_clear(laser_flag()); }
}  // namespace cstm

}  // namespace zano
