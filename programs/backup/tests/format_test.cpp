// SHA-256 against the standard's vectors, the tar headers against the
// system's tar, and the names the jobs give and take.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "backup/groups.h"
#include "backup/sha256.h"
#include "backup/tar.h"
#include "backup_util.h"

namespace zano::backup {
namespace {

using backup_test::read_file;
using backup_test::write_file;

// Known inputs go through the hash, the tar header writer and reader, and the parsers for program,
// file and archive names, and the results are held against fixed values or read back by the
// counterpart function. Headers and archive names make the round trip, each followed by inputs
// that have to be turned down. Only the test with the system's tar sets up a Scratch installation,
// to have a folder to unpack in. No test leaves state for another.
TEST(Sha256, StandardVectors) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  // A million a's fed in uneven pieces crosses every block boundary case.
  Sha256 h;
  // 997 is 15 * 64 + 37, so each full piece starts 37 bytes further into a 64-byte block than the
  // one before. As 37 is odd, the 1003 full pieces begin at every offset a block has. The last
  // piece is the 9 bytes left over.
  std::string piece(997, 'a');
  size_t left = 1000000;
  while (left) {
    size_t n = std::min(left, piece.size());
    h.update(piece.data(), n);
    left -= n;
  }
  EXPECT_EQ(h.finish_hex(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  // Lengths around the padding boundary, whole against byte by byte.
  for (size_t len : {55u, 56u, 63u, 64u, 65u, 119u, 120u}) {
    // The padding takes one marker byte and an 8-byte length: 55 + 9 fills one 64-byte block
    // exactly, while 56 needs a second. 119 and 120 are the same edge one block later.
    std::string s(len, 'x');
    Sha256 b;
    for (char c : s) b.update(&c, 1);
    EXPECT_EQ(b.finish_hex(), sha256_hex(s)) << len;
  }
}

TEST(Tar, HeaderReadsBack) {
  // 120 + 1 + 90 makes 211 characters, too long for the 100-byte name field, so this name passes
  // only if the header splits it at the "/" into prefix and name.
  std::string long_name = std::string(120, 'd') + "/" + std::string(90, 'f');
  for (const std::string& name : {std::string("MASTER.DAT"), long_name}) {
    auto h = tar_header({name, 12345, 0660, 1700000000, '0'});
    ASSERT_TRUE(h) << name;
    auto r = tar_read_header(*h);
    ASSERT_EQ(r.status, TarHeaderStatus::kMember) << r.problem;
    EXPECT_EQ(r.member.name, name);
    EXPECT_EQ(r.member.size, 12345u);
    EXPECT_EQ(r.member.mtime, 1700000000);
    // The header's checksum covers its name bytes, so one flipped bit must make it bad. In
    // MASTER.DAT, byte 10 is the zero just after the ten letters.
    TarBlock bad = *h;
    bad[10] ^= 1;
    EXPECT_EQ(tar_read_header(bad).status, TarHeaderStatus::kBad);
  }
  EXPECT_FALSE(tar_header({std::string(101, 'x'), 1, 0660, 0, '0'}));  // no "/" to split at
  EXPECT_FALSE(tar_header({"", 1, 0660, 0, '0'}));
  EXPECT_FALSE(tar_header({"big", kTarMaxSize + 1, 0660, 0, '0'}));
  // A block of zeros marks the end of an archive and must not be reported as a header with a wrong
  // checksum.
  TarBlock zero{};
  EXPECT_EQ(tar_read_header(zero).status, TarHeaderStatus::kEnd);
}

TEST(Tar, NamesARestoreRefuses) {
  struct Case {
    const char* name;
    bool sound;
  } cases[] = {{"MASTER.DAT", true}, {"LEDGER/1234SMI.STM", true}, {"INSFRM/", true},
               {"../x", false},      {"LEDGER/../../x", false},    {"/etc/passwd", false},
               {"", false},          {"a//b", false},              {"./MASTER.DAT", false},
               {"a\\b", false}};
  // An empty problem text means the name is accepted. One "/" at the end is sound, as in INSFRM/,
  // but an empty part in the middle, as in a//b, is not.
  for (const auto& c : cases) EXPECT_EQ(tar_name_problem(c.name).empty(), c.sound) << c.name;
}

TEST(Tar, TheSystemTarReadsOurArchive) {
  if (std::system("tar --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no tar here";
  backup_test::Scratch s;
  std::string body(1000, 'q');
  // This name has 119 characters. Split at the first "/" it would leave 112, still over 100, so
  // the writer has to take the second one.
  std::string name = "LEDGER/" + std::string(100, 'n') + "/1234SMI.STM";
  std::string out;
  for (const auto& [n, b] : {std::pair{std::string("MASTER.DAT"), body}, std::pair{name, std::string("x")}}) {
    auto h = tar_header({n, b.size(), 0660, 1700000000, '0'});
    ASSERT_TRUE(h);
    out.append(reinterpret_cast<const char*>(h->data()), h->size());
    out += b;
    // Each body is filled up to a whole 512-byte block: 24 zeros after the 1000 bytes, 511 after
    // the single "x". Without them tar would look for the next header in the wrong place.
    out.append(tar_padding(b.size()), '\0');
  }
  out.append(2 * kTarBlock, '\0');
  write_file(s.root + "/t.tar", out);
  ASSERT_EQ(std::system(("cd " + s.drive_a + " && tar -xf " + s.root + "/t.tar").c_str()), 0);
  EXPECT_EQ(read_file(s.drive_a + "/MASTER.DAT"), body);
  EXPECT_EQ(read_file(s.drive_a + "/" + name), "x");
}

TEST(Groups, TheElevenNames) {
  struct Case {
    const char* name;
    const char* tag;
    char drive;  // 0: the back-up folder
  } cases[] = {{"MDATA.BAT", "MDATA", 0},         {"SDATA.BAT", "SDATA", 0},
               {"FDATA.BAT", "FDATA", 0},         {"IDATA.BAT", "IDATA", 0},
               {"CDATA.BAT", "CDATA", 0},         {"ZNBAK_A.EXE", "ZNBAK", 'A'},
               {"ZNBAK_B.EXE", "ZNBAK", 'B'},     {"INSBAK_A.EXE", "INSBAK", 'A'},
               {"INSBAK_B.EXE", "INSBAK", 'B'},   {"CODBAK_A.EXE", "CODBAK", 'A'},
               {"CODBAK_B.EXE", "CODBAK", 'B'},   {"/opt/zano/bin/znbak_b", "ZNBAK", 'B'},
               {"mdata", "MDATA", 0}};
  ASSERT_EQ(program_names().size(), 11u);
  for (const auto& c : cases) {
    auto job = job_for_program_name(c.name);
    ASSERT_TRUE(job) << c.name;
    EXPECT_STREQ(job->kind->tag, c.tag) << c.name;
    // The drive letter is read only for a drive target; the back-up folder counts as 0, to match
    // the table.
    EXPECT_EQ(job->target.kind == Target::kDrive ? job->target.drive : 0, c.drive) << c.name;
  }
  for (const char* other : {"zanobackup", "ZNBAK_C.EXE", "MDATA_A", "ALL"})
    EXPECT_FALSE(job_for_program_name(other)) << other;
}

TEST(Groups, EveryFileHasOneGroup) {
  struct Case {
    const char* name;
    std::optional<Group> group;
  } cases[] = {{"MASTER.DAT", Group::kMaster},     {"master.k01", Group::kMaster},
               {"INACTIVE.MEM", Group::kMaster},   {"BKLDGR/1SMI.LGR", Group::kMaster},
               {"OPTIONS.CTL", Group::kMaster},    {"SERVICE.K03", Group::kService},
               {"CSHCNTRL.K01", Group::kFinance},  {"FINANCE/12_26_26.CSH", Group::kFinance},
               {"INSFRM/a/b.INS", Group::kInsForms}, {"PRTCODE.DAT", Group::kCodes},
               {"MEMFILE4.DTA", Group::kCodes},    {"MASTER.K00", std::nullopt},
               {"MASTER.T00", std::nullopt},       {"LEDGER", std::nullopt},
               {"NOTES.TXT", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(group_of_file(c.name), c.group) << c.name;
}

TEST(Groups, ArchiveNames) {
  std::string n = archive_name("ZNBAK", 1700000000);
  auto p = parse_archive_name(n);
  ASSERT_TRUE(p) << n;
  EXPECT_STREQ(p->kind->tag, "ZNBAK");
  EXPECT_EQ(p->serial, 0);
  auto second = parse_archive_name(archive_name("ALL", 1700000000, 2));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->serial, 2);
  // In turn: a date one digit short, an unknown tag, another extension, a dash with no serial
  // after it, and the temporary name of an unfinished archive, which must never be offered for a
  // restore.
  for (const char* bad : {"MDATA-2026122-101010.tar", "XDATA-20261226-101010.tar", "MDATA-20261226-101010.zip",
                          "MDATA-20261226-101010-.tar", ".MDATA-20261226-101010.tar.part-12"})
    EXPECT_FALSE(parse_archive_name(bad)) << bad;
}

}  // namespace
}  // namespace zano::backup
