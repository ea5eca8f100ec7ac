/*
 * Gives the back-up tests a throwaway data directory with two drives, known contents and ways to
 * compare them. A Scratch sets up the folders and points the program's settings at them, seed
 * fills them, and snapshot and archive_members return the same map type, so a folder and an
 * archive can be compared directly. HookFileIo passes file calls through to the real ones and lets
 * a test step in.
 */
#include "backup_util.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "backup/tar.h"
#include "datafile/datafile_open.h"
#include "runtime/paths.h"
#include "runtime/records.h"
#include "runtime/settings.h"

namespace zano::backup_test {

namespace fs = std::filesystem;

// A missing file gives an empty string, just as an empty file does; exists tells them apart.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> list(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto& e : fs::directory_iterator(dir, ec)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Maps relative paths to whole contents. An entry of skip is a prefix, so "RESTORE-" leaves out
// every dated folder. Folders themselves are not recorded, so an empty one makes no difference in
// a comparison.
Snapshot snapshot(const std::string& dir, const std::vector<std::string>& skip) {
  Snapshot s;
  std::error_code ec;
  for (auto& e : fs::recursive_directory_iterator(dir, ec)) {
    if (!e.is_regular_file()) continue;
    std::string rel = fs::relative(e.path(), dir).string();
    bool skipped = false;
    for (const auto& p : skip) skipped = skipped || rel.rfind(p, 0) == 0;
    if (!skipped) s[rel] = read_file(e.path().string());
  }
  return s;
}

// Walks the headers without checking any sums and stops quietly at the first block that is no
// member. If a name occurs twice, the last one stays.
Snapshot archive_members(const std::string& path) {
  Snapshot s;
  std::string bytes = read_file(path);
  size_t pos = 0;
  while (pos + backup::kTarBlock <= bytes.size()) {
    backup::TarBlock b;
    std::copy(bytes.begin() + long(pos), bytes.begin() + long(pos + backup::kTarBlock), b.begin());
    auto h = backup::tar_read_header(b);
    if (h.status != backup::TarHeaderStatus::kMember) break;
    pos += backup::kTarBlock;
    s[h.member.name] = bytes.substr(pos, h.member.size);
    pos += h.member.size + backup::tar_padding(h.member.size);
  }
  return s;
}

void make_data_file(const std::string& path, bool memo, int records) {
  FileDeclaration d;
  d.path = path;
  d.flags = memo ? DataFileFlags::kSystemMemoFile : DataFileFlags::kSystemFile;
  d.record_label = "RECORD";
  d.file_prefix = "TST";
  d.record_prefix = "TST";
  d.record_size = 24;
  d.fields = {{"NAME", 3, 0, 20, 0, 0, 0, ""}, {"NO", 1, 20, 4, 0, 0, 0, ""}};
  d.keys = {{"NAME_KEY", 0x30, {1}}, {"NO_KEY", 0x20, {2}}};
  if (memo) {
    d.memo_label = "NOTES";
    d.memo_length = 200;
  }
  DataFileControl c;
  // A failed ASSERT returns from this function only; the calling test goes on unless it checks for
  // the failure.
  ASSERT_EQ(datafile_layout_from_declaration(d, c), 0);
  DataFile f;
  ASSERT_EQ(f.create(c), 0);
  ASSERT_EQ(f.open(path), 0);
  for (int i = 0; i < records; ++i) {
    f.clear();
    // The multiplier puts the names out of order: the first records get 0, 919 and 838. Name order
    // thus differs from record order, and names repeat only after 1000 records.
    std::string name = "NAME " + std::to_string(i * 7919 % 1000);
    std::copy(name.begin(), name.end(), f.data());
    int32_t no = i + 1;
    std::memcpy(f.data() + 20, &no, 4);
    if (memo) {
      std::string note = "note of " + name;
      std::copy(note.begin(), note.end(), f.memo().begin());
    }
    ASSERT_EQ(f.add(), 0);
  }
  f.close();
}

// Changes the data directory and the installed settings, and the destructor does not put them
// back; it only removes the files.
Scratch::Scratch() {
  char tmpl[] = "/tmp/zano-backup-XXXXXX";
  root = ::mkdtemp(tmpl);
  data = root + "/data";
  drive_a = root + "/a";
  drive_b = root + "/b";
  for (const auto& d : {data, drive_a, drive_b}) fs::create_directories(d);
  set_data_dir(data);
  Settings s = default_settings();
  s.drives['A'] = drive_a;
  s.drives['B'] = drive_b;
  install_settings(s);
}

Scratch::~Scratch() {
  std::error_code ec;
  fs::remove_all(root, ec);
}

void Scratch::seed() {
  int n = 0;
  for (backup::Group g : backup::kAllGroups) {
    const backup::GroupFiles& f = backup::group_files(g);
    for (const char* d : f.data_files) {
      std::string name(d);
      // The counter runs on across groups, giving 5, 8, 11 and so on records, so files exchanged
      // by mistake differ in their contents.
      make_data_file(at(name), name == "INACTIVE.DAT" || name == "SPECIAL.DAT", 5 + 3 * n++);
    }
    for (const char* p : f.plain_files) write_file(at(p), std::string("settings of ") + p + std::string(40, '\0'));
  }
  write_file(at("LEDGER/1234SMI.STM"), "statement\n\f");
  write_file(at("LEDGER/C1_1234.CLT"), "letter\n");
  // Larger than the 64 KiB buffers of the restore, so its data takes several reads.
  write_file(at("BKLDGR/1234SMI.LGR"), std::string(300000, 'L'));
  write_file(at("FINANCE/12_26_26.ACT"), "receivables\n");
  write_file(at("INSFRM/000001SM.INS"), "claim\n");
  // One byte more than a tar block, which makes the padding 511 bytes.
  write_file(at("INSFRM/SENT/000002JO.INS"), std::string(513, 'c'));
  write_file(at("NOTGROUP.TXT"), "stays out\n");
}

backup::JobOptions Scratch::options(double wait) {
  backup::JobOptions o;
  o.wait_seconds = wait;
  // The callback keeps a pointer to this Scratch, which must outlive the options.
  o.say = [this](std::string_view l) { lines.emplace_back(l); };
  return o;
}

int HookFileIo::open(const std::string& path, int flags, unsigned perm) {
  int fd = posix_file_io().open(path, flags, perm);
  if (fd >= 0 && on_open) on_open(path, fd);
  return fd;
}

long HookFileIo::read(int fd, void* buf, size_t count) {
  long n = posix_file_io().read(fd, buf, count);
  if (n > 0 && on_read) on_read(fd, buf, n);
  return n;
}

long HookFileIo::write(int fd, const void* buf, size_t count) {
  if (on_write) {
    // A non-zero result becomes errno and the real write is not made, so a test can imitate a full
    // disk with ENOSPC.
    if (int e = on_write(fd, count)) {
      errno = e;
      return -1;
    }
  }
  return posix_file_io().write(fd, buf, count);
}

}  // namespace zano::backup_test
