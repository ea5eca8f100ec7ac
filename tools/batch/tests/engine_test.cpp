/*
 * Runs short scripts and single drawing calls through the Engine and checks what reaches the fake
 * console, output and runner. A script's key reads and commands both go to the runner, whose
 * answer becomes the errorlevel that the if_errorlevel statements branch on. The tests therefore
 * queue keys and set return codes first, run the script, and then look at the screen text, the
 * cell attributes and the recorded commands. Other tests call the helpers for colours, file names,
 * redirection targets and command words directly.
 */
#include "batch/engine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "fakes.h"
#include "runtime/dos_dir.h"
#include "runtime/keys.h"

namespace zano::batch::test {
namespace {

namespace fs = std::filesystem;

// A real folder for the tests that look for files, removed with the object.
struct Scratch {
  fs::path dir;
  Scratch() {
    dir = fs::temp_directory_path() / ("batch-engine-" + std::to_string(::getpid()) + "-" +
                                       std::to_string(counter()++));
    fs::create_directories(dir);
  }
  ~Scratch() { fs::remove_all(dir); }
  void file(const std::string& name, const std::string& text = "x") {
    // The name may contain folders, as in LEDGER/1234SMI.STM; they are made first because opening
    // a stream does not create them.
    fs::create_directories((dir / name).parent_path());
    std::ofstream(dir / name) << text;
  }
  static int& counter() {
    static int n = 0;
    return n;
  }
};

// The order of the members matters: the runner takes the scratch path, and the engine is given the
// three fakes, so each must exist before the one that uses it. Destruction runs the other way,
// with the folder removed last.
struct Rig {
  Scratch scratch;
  FakeConsole console;
  FakeOutput out{console};
  FakeRunner runner{scratch.dir.string()};
  Engine engine{console, out, runner};
};

// A function-key menu offering F2 to F4 and a report of the errorlevel.
Script menu_and_report() {
  // if_errorlevel is true for the given level and for higher ones, so the tests run from the
  // highest down. The kF4 + 1 line sends higher keys back to the read, and go_to("keys") does so
  // for those below F2. With F3, the first two tests fail and the third jumps to the job. The same
  // rule sorts the job's code into bands, where code 5 stops at the test for 4.
  return make_script("menu", {
      clear(7, 1),
      line("MENU"),
      label("keys"),
      read_key("zanokey", "end"),
      if_errorlevel(kF4 + 1, "keys"),
      if_errorlevel(kF4, "end"),
      if_errorlevel(kF3, "job"),
      if_errorlevel(kF2, "job"),
      go_to("keys"),
      label("job"),
      run("job"),
      if_errorlevel(4, "b4"),
      if_errorlevel(3, "b3"),
      if_errorlevel(2, "b2"),
      if_errorlevel(1, "b1"),
      line("band 0"),
      go_to("done"),
      label("b4"), line("band 4 or more"), go_to("done"),
      label("b3"), line("band 3"), go_to("done"),
      label("b2"), line("band 2"), go_to("done"),
      label("b1"),
      label("done"),
      line("PROMPT"),
      label("end"),
  });
}

TEST(Engine, ErrorlevelBandsHighestFirst) {
  struct Case {
    int code;
    const char* shows;    // the band's message, "" none
  } cases[] = {{0, "band 0"}, {1, ""}, {2, "band 2"}, {3, "band 3"}, {4, "band 4 or more"},
               {5, "band 4 or more"}, {255, "band 4 or more"}};
  for (const auto& c : cases) {
    Rig r;
    r.runner.keys = {kF2};
    // The job's code replaces the errorlevel left by the F2 key, and the script ends with it still
    // set.
    r.runner.codes["job"] = c.code;
    r.engine.run(menu_and_report());
    std::string screen = r.console.text();
    for (const char* band : {"band 0", "band 2", "band 3", "band 4 or more"})
      EXPECT_EQ(screen.find(band) != std::string::npos, std::string(band) == c.shows)
          << "code " << c.code << " band " << band << "\n" << screen;
    EXPECT_NE(screen.find("PROMPT"), std::string::npos) << c.code;
    EXPECT_EQ(r.engine.errorlevel(), c.code);
  }
}

TEST(Engine, KeyNotOfferedIsReadAgainWithoutRedraw) {
  Rig r;
  // F10 is above the offered keys, F1 and Enter are below them, and F4 ends the script, which
  // makes four reads.
  r.runner.keys = {kF10, kF1, 28 /* Enter */, kF4};
  r.engine.run(menu_and_report());
  EXPECT_EQ(r.runner.commands.size(), 4u);  // four key reads
  EXPECT_EQ(r.console.clears, 1);           // the menu drawn once
  EXPECT_TRUE(r.runner.work().empty());
}

TEST(Engine, KeyReaderGoneOrMissingLeavesTheScreen) {
  {
    Rig r;  // no keys: the reader ends with 255
    r.engine.run(menu_and_report());
    // One read shows that 255 is taken as the end of the reader. Treated as a key it would pass
    // the kF4 + 1 test, go back to the read and, with no keys queued, do so for ever.
    EXPECT_EQ(r.runner.commands.size(), 1u);
    EXPECT_TRUE(r.runner.work().empty());
  }
  {
    Rig r;
    r.runner.unable = {"zanokey"};
    r.engine.run(menu_and_report());
    EXPECT_EQ(r.runner.commands.size(), 1u);
    EXPECT_NE(r.console.text().find("Unable to run zanokey"), std::string::npos);
  }
}

TEST(Engine, UnableToRunKeepsTheErrorlevelAndGoesOn) {
  Rig r;
  // A value other than 0, so that a reset by the failed command would be noticed.
  r.engine.set_errorlevel(3);
  r.runner.unable = {"nosuch /x"};
  r.engine.run(make_script("t", {run("nosuch /x"), line("after")}));
  EXPECT_EQ(r.engine.errorlevel(), 3);
  std::string screen = r.console.text();
  EXPECT_NE(screen.find("Unable to run nosuch /x\nafter"), std::string::npos) << screen;
}

TEST(Engine, PrintTaggedColours) {
  struct Case {
    const char* text;
    const char* shown;
    std::vector<uint8_t> attrs;  // of each shown character
  };
  // The attribute holds the background in the high half and the foreground in the low half: 15 on
  // 1 gives 1F hex.
  const uint8_t s = 0x1F;  // bright white on blue
  // Red on blue is 14 hex. Bold adds 8 to the foreground (14 to 1C), blink adds 80 (1F to 9F), and
  // normal goes back to 1F. Reverse swaps the colours but leaves the bright bit with the
  // foreground, giving 79. Unknown or unclosed tags are printed as text, and a tilde is dropped
  // only where it stands before a known tag.
  Case cases[] = {
      {"a<red>b", "ab", {s, 0x14}},
      {"a<RED>b<Bright Blue>c", "abc", {s, 0x14, 0x19}},
      {"<foo>x", "<foo>x", {s, s, s, s, s, s}},
      {"~<red>x", "<red>x", {s, s, s, s, s, s}},
      {"~x", "~x", {s, s}},
      {"<red><bold>x<normal>y", "xy", {0x1C, s}},
      {"<highlight>x", "x", {0x0F}},
      {"<blink>x<normal>y", "xy", {0x9F, s}},
      {"<reverse>x", "x", {0x79}},
      {"a<b", "a<b", {s, s, s}},
      {"<foo<red>x", "<foox", {s, s, s, s, 0x14}},
  };
  for (const auto& c : cases) {
    Rig r;
    // Sets the colours that each case starts from and that the last check expects again after the
    // call.
    r.engine.clear_screen(15, 1);
    r.engine.print_tagged(c.text);
    EXPECT_EQ(r.console.row_text(1).substr(0, std::string(c.shown).size()), c.shown) << c.text;
    for (size_t i = 0; i < c.attrs.size(); ++i)
      EXPECT_EQ(int(r.console.at(1, int(i) + 1).attr), int(c.attrs[i])) << c.text << " at " << i;
    EXPECT_EQ(r.engine.text_attr(), s) << "colours reset after " << c.text;
  }
}

TEST(Engine, ColourTagsInPcOrder) {
  EXPECT_EQ(colour_of_tag("blue"), 1);
  EXPECT_EQ(colour_of_tag("red"), 4);
  EXPECT_EQ(colour_of_tag("BROWN"), 6);
  EXPECT_EQ(colour_of_tag("Bright White"), 15);
  EXPECT_EQ(colour_of_tag("purple"), -1);
  // The terminal gets PC blue as ANSI blue (34/44) and PC red as ANSI red (31).
  EXPECT_EQ(sgr_for(0x14, false), "\x1b[0;31;44m");
  // PC and ANSI colours swap the red and blue bits. In 4E the background 4 is red, hence 41; the
  // foreground 14 is brown with the bright bit, which is bright yellow in ANSI, hence 93.
  EXPECT_EQ(sgr_for(0x4E, false), "\x1b[0;93;41m");
  // On a monochrome screen foreground 1 means underlined, so 9 gives bold (1) and underline (4),
  // and 70 hex gives reverse (7).
  EXPECT_EQ(sgr_for(0x09, true), "\x1b[0;1;4m");
  EXPECT_EQ(sgr_for(0x70, true), "\x1b[0;7m");
}

TEST(Engine, LocateIsClampedToTheScreen) {
  Rig r;
  // The column comes first and the row second; both are brought into 1 to 80 and 1 to 25.
  r.engine.locate(100, 30);
  EXPECT_EQ(r.console.ccol, 80);
  EXPECT_EQ(r.console.crow, 25);
  r.engine.locate(0, -3);
  EXPECT_EQ(r.console.ccol, 1);
  EXPECT_EQ(r.console.crow, 1);
  // The row is pulled up to 25 and the column kept at 5, which is index 4 in the row's text.
  r.engine.locate(5, 99);
  r.engine.print_tagged("last");
  EXPECT_EQ(r.console.row_text(25).substr(4, 4), "last");
}

TEST(Engine, DrawBoxFramesAndMonochromeRule) {
  Rig r;
  // The arguments are the frame style, foreground, background, height, width, column and row. Here
  // that is a single frame 3 rows high and 4 columns wide, with its corner at column 2 of row 2.
  r.engine.draw_box(1, 15, 1, 3, 4, 2, 2);
  EXPECT_EQ(r.console.row_text(2).substr(1, 4), "\xDA\xC4\xC4\xBF");
  EXPECT_EQ(r.console.row_text(3).substr(1, 4), "\xB3  \xB3");
  EXPECT_EQ(r.console.row_text(4).substr(1, 4), "\xC0\xC4\xC4\xD9");
  EXPECT_EQ(r.console.at(3, 3).attr, 0x1F);
  r.engine.draw_box(2, 1, 0, 2, 2, 10, 10);
  EXPECT_EQ(r.console.row_text(10).substr(9, 2), "\xC9\xBB");
  EXPECT_EQ(r.console.at(10, 10).attr, 0x01);
  // From here foreground 1 is drawn as 07 and 9 as 0F, while 4 is left as it is.
  r.console.mono = true;
  r.engine.draw_box(2, 1, 0, 2, 2, 20, 10);
  EXPECT_EQ(r.console.at(10, 20).attr, 0x07);
  r.engine.draw_box(2, 9, 0, 2, 2, 30, 10);
  EXPECT_EQ(r.console.at(10, 30).attr, 0x0F);
  r.engine.draw_box(2, 4, 0, 2, 2, 40, 10);
  EXPECT_EQ(r.console.at(10, 40).attr, 0x04);
}

TEST(Engine, FileExistsWildcardsAndNul) {
  Rig r;
  r.scratch.file("LEDGER/1234SMI.STM");
  r.scratch.file("mcaid.asc");
  // A folder does not count as a file by its own name, but the name nul exists inside any folder
  // that does. That is how the cases below tell holdmcd from holdmcd\nul.
  fs::create_directories(r.scratch.dir / "holdmcd");
  fs::create_directories(r.scratch.dir / "EMPTY");
  struct Case {
    const char* name;
    bool exists;
  } cases[] = {
      {"mcaid.asc", true},     {"MCAID.ASC", true},      {"mcare.asc", false},
      {"mc???.asc", true},     {"*.asc", true},          {"*.*", true},
      {"LEDGER\\*.STM", true}, {"ledger/*.stm", true},   {"LEDGER\\*.CLT", false},
      {"holdmcd", false},      {"holdmcd\\nul", true},   {"EMPTY\\NUL", true},
      {"NOSUCH\\nul", false},  {"nul", true},            {"EMPTY\\*.*", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(r.engine.file_exists(c.name), c.exists) << c.name;
  // In a DOS pattern *.* also covers names without a dot, and a ? before the dot may match
  // nothing, as in the last check.
  EXPECT_TRUE(zano::dos_wildcard_match("*.*", "README"));
  EXPECT_TRUE(zano::dos_wildcard_match("C?_*.CLT", "C1_1234.clt"));
  EXPECT_FALSE(zano::dos_wildcard_match("*.STM", "1234SMI.STMX"));
  EXPECT_TRUE(zano::dos_wildcard_match("A?.TXT", "A.TXT"));
}

TEST(Engine, RedirectionAndItsFailure) {
  Rig r;
  // The colon is dropped from the target, so the text is filed under PRN.
  r.engine.run(make_script("t", {redirect_output("PRN:"), echo("to the printer\r\n"), end_redirect(),
                                 echo("on the screen\r\n")}));
  EXPECT_EQ(r.out.files["PRN"], "to the printer\r\n");
  EXPECT_NE(r.console.text().find("on the screen"), std::string::npos);
  Rig f;
  // A failed redirection is reported and the script goes on, so the echo lands on the screen.
  f.out.fail_with = std::string(kDosCallFailed);
  f.engine.run(make_script("t", {redirect_output("X:"), echo("shown\r\n"), end_redirect()}));
  std::string screen = f.console.text();
  EXPECT_NE(screen.find("Unable to redirect: DOS call failed.\nshown"), std::string::npos) << screen;
}

TEST(Engine, TargetKinds) {
  EXPECT_EQ(target_kind("PRN"), TargetKind::kPrinter);
  EXPECT_EQ(target_kind("lpt1:"), TargetKind::kPrinter);
  EXPECT_EQ(target_kind("nul"), TargetKind::kNull);
  EXPECT_EQ(target_kind("CON"), TargetKind::kConsole);
  EXPECT_EQ(target_kind("LIST.TXT"), TargetKind::kFile);
  EXPECT_EQ(target_kind("COM1"), TargetKind::kBad);
  EXPECT_EQ(target_kind(" "), TargetKind::kBad);
  // A closing colon and blanks are cut from the name; the case is kept.
  EXPECT_EQ(target_name("LIST.TXT: "), "LIST.TXT");
}

TEST(Engine, InternalCommandWords) {
  for (const char* l : {"cd..", "CD LEDGER", "copy mcaid.asc ../v", "Ver", "md holdmcd", "rename a b",
                        "chdir\\", "mkdir X", "del *.STM", "erase x"})
    EXPECT_TRUE(is_internal_command(l)) << l;
  for (const char* l : {"zanokey", "compact --input=CITY.DAT", "md5sum x", "copyall", "echo x"})
    EXPECT_FALSE(is_internal_command(l)) << l;
  // The command word ends at a blank, and also at the dots of cd.. with no blank between. Longer
  // words such as copyall and md5sum are not cut down to copy and md.
  EXPECT_EQ(command_word("zanokey --flush"), "zanokey");
  EXPECT_EQ(command_word("cd.."), "cd");
}

}  // namespace
}  // namespace zano::batch::test
