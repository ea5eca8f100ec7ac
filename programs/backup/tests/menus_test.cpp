// The two back-up menus driven by keys: the advice window's two ways out,
// items running their jobs by name with the menu and its highlight coming
// back, and each way of leaving.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "backup/groups.h"
#include "backup/menus.h"
#include "backup_util.h"
#include "common/frame.h"
#include "datafile/help.h"
#include "runtime/installation.h"
#include "runtime/runtime.h"
#include "runtime/settings.h"
#include "runtime/test_backend.h"

namespace zano::backup {
namespace {

using namespace backup_test;

// Every name the menus run is a script here that notes its name in RAN.
struct MenuRun {
  Scratch s;
  std::string programs = s.root + "/bin";
  TestBackend backend;
  Runtime rt{backend};
  MenuRun() {
    for (const std::string& dos : program_names()) {
      std::string installed(installed_program_name(dos));
      EXPECT_FALSE(installed.empty()) << dos << " is not registered";
      write_file(programs + "/" + installed, "#!/bin/sh\necho " + dos + " >> RAN\n");
      ::chmod((programs + "/" + installed).c_str(), 0755);
    }
    Settings st = settings();
    st.program_dir = programs;
    install_settings(st);
  }
  std::string ran() { return read_file(s.at("RAN")); }
};

TEST(ZanonubkTest, EscOnTheAdviceEndsWithoutTheMenu) {
  MenuRun m;
  Program prog(kZanoNubk);
  m.backend.type("{Esc}");
  BEGIN();  // the menu would wait for a key the script does not have
  EXPECT_EQ(m.backend.keys_left(), 0u);
  EXPECT_EQ(m.ran(), "");
  for (const char* keys : {"{CtrlEsc}", "x{Esc}"}) {
    m.backend.type(keys);
    BEGIN();
    EXPECT_EQ(m.backend.keys_left(), 0u) << keys;
  }
  EXPECT_GE(m.backend.bells(), 1) << "another key on the pause field sounds the bell";
}

TEST(ZanonubkTest, EnterShowsTheMenuWhoseItemsRunTheBatchFiles) {
  MenuRun m;
  Program prog(kZanoNubk);
  // Item 3 runs FDATA.BAT and the menu comes back on item 3: three Downs
  // from there reach "EXIT BACK-UP MENU".
  m.backend.type("{Enter}{Down}{Down}{Enter}{Down}{Down}{Down}{Enter}");
  BEGIN();
  EXPECT_EQ(m.backend.keys_left(), 0u);
  EXPECT_EQ(m.ran(), "FDATA.BAT\n");
  m.backend.type("{Enter}{Enter}{Down}{Enter}{Down}{Down}{Down}{Enter}{Esc}");
  BEGIN();
  EXPECT_EQ(m.ran(), "FDATA.BAT\nMDATA.BAT\nSDATA.BAT\nCDATA.BAT\n") << "Esc on the menu ends";
  EXPECT_EQ(m.backend.keys_left(), 0u);
}

TEST(ZanobakTest, OnlyExitMenuOrCtrlEscLeaves) {
  MenuRun m;
  Program prog(kZanoBak);
  for (const char* keys : {"{Esc}{Esc}{Down}{Down}{Down}{Enter}", "{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}",
                           "{Esc}{CtrlEsc}"}) {
    m.backend.type(keys);
    START_UP();
    EXPECT_EQ(m.backend.keys_left(), 0u) << keys;
  }
  EXPECT_EQ(m.ran(), "");
}

TEST(ZanobakTest, ItemSixRunsInsbakBAndTheMenuComesBack) {
  MenuRun m;
  Program prog(kZanoBak);
  m.backend.type("{Down}{Down}{Down}{Down}{Down}{Enter}");
  m.backend.type("{Down}{Down}{Enter}");  // from item 6 to "Exit Menu" of drive B
  START_UP();
  EXPECT_EQ(m.backend.keys_left(), 0u);
  EXPECT_EQ(m.ran(), "INSBAK_B.EXE\n");
  m.backend.type("{Enter}{Down}{Enter}{Down}{Enter}{Down}{Down}{Enter}{Down}{Enter}{Down}{Enter}{CtrlEsc}");
  START_UP();
  EXPECT_EQ(m.ran(), "INSBAK_B.EXE\nZNBAK_A.EXE\nINSBAK_A.EXE\nCODBAK_A.EXE\nZNBAK_B.EXE\nINSBAK_B.EXE\nCODBAK_B.EXE\n");
}

// The topics the menus name, and every link of each file, are in the compiled files.
TEST(BackupHelp, TheMenusTopicsAndTheirLinksExist) {
  for (const auto& [file, topic] : {std::pair{"ZANONUBK.HLP", "OPMENU"}, std::pair{"ZANOBAK.HLP", "BKHLP"}}) {
    std::string bytes = read_file(std::string(ZANO_BINARY_DIR) + "/programs/backup/" + file);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    HelpFileHeader h;
    ASSERT_TRUE(help_parse_header(data, bytes.size(), &h)) << file;
    ASSERT_LT(h.index_offset, bytes.size());
    auto index = help_parse_index(data + h.index_offset, bytes.size() - h.index_offset);
    std::set<std::string> names;
    for (const auto& e : index) names.insert(help_name_text(e.name));
    EXPECT_TRUE(names.count(help_name_text(help_name(topic)))) << file << " " << topic;
    for (const auto& e : index) {
      HelpTopic t;
      ASSERT_TRUE(help_parse_topic(data + e.offset, bytes.size() - e.offset, &t)) << file;
      for (const auto& l : t.links)
        EXPECT_TRUE(names.count(help_name_text(l.target))) << file << ": " << help_name_text(l.target);
    }
  }
}

}  // namespace
}  // namespace zano::backup
