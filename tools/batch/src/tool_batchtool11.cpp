// batchtool11: prints the code-table lists (CPT codes, diagnoses, claim and
// account types, doctors, cities, zip codes, provider numbers) through the
// list program codelist, whose output goes to the printer. First, every
// code or printer file whose key file is missing is compacted by the sort
// tool, which builds its keys.
#include "batch/script.h"
#include "batch/tools.h"

namespace zano::batch {

namespace {
const std::string kFrame27 = "      " + std::string(21, '\xC4');
const std::string kFrame15 = "      " + std::string(9, '\xC4');

// A file whose key file is missing gets its keys built.
std::vector<Statement> keys_of(const std::string& file) {
  return {if_exist(file + ".K01", "has_" + file), run("compact --input=" + file + ".DAT"),
          label("has_" + file)};
}
std::vector<Statement> report(const std::string& list) {
  return run_redirected("codelist " + list, "PRN");
}
// A menu key that prints one list and shows the menu again.
std::vector<Statement> one(const std::string& name, const std::string& list) {
  std::vector<Statement> v = {label(name), clear(15, 1)};
  for (auto& st : report(list)) v.push_back(st);
  v.push_back(go_to("menu"));
  return v;
}
}  // namespace

const Script& batchtool11() {
  static const Script s = make_script("batchtool11", {
      to_data_dir(),
      keys_of("CODEFILE"),
      keys_of("DXCODE"),
      keys_of("CLMTYPE"),
      keys_of("CITY"),
      keys_of("ZIPCODE"),
      keys_of("DOCTOR"),
      keys_of("HTYPE"),
      keys_of("PROVIDER"),
      keys_of("DXCAT"),
      keys_of("CPTCAT"),
      keys_of("PRTCODE"),
      run("cls"),

      label("menu"),
      clear(15, 1),
      to_data_dir(),
      blank_line(),
      line("      PRINT THE CODE-TABLE LISTS ON THE PRINTER"),
      blank_line(),
      blank_line(),
      line(kFrame27),
      line("      F1  All seven lists        F2  CPT codes and charges"),
      line(kFrame27),
      blank_line(),
      line(kFrame27),
      line("      F3  Diagnosis codes        F4  Claim and account types"),
      line(kFrame27),
      blank_line(),
      line(kFrame27),
      line("      F5  Doctors                F6  Cities"),
      line(kFrame27),
      blank_line(),
      line(kFrame27),
      line("      F7  Zip codes              F8  Insurance provider numbers"),
      line(kFrame27),
      blank_line(),
      line(kFrame15),
      line("      F9  Quit"),
      line(kFrame15),
      blank_line(),
      label("keys"),
      read_key(kKeyReaderFlush, "quit"),
      if_errorlevel(kF9 + 1, "keys"),
      if_errorlevel(kF9, "quit"),
      if_errorlevel(kF8, "providers"),
      if_errorlevel(kF7, "zips"),
      if_errorlevel(kF6, "cities"),
      if_errorlevel(kF5, "doctors"),
      if_errorlevel(kF4, "types"),
      if_errorlevel(kF3, "dx"),
      if_errorlevel(kF2, "cpt"),
      if_errorlevel(kF1, "all"),
      go_to("keys"),

      label("all"),
      clear(15, 1),
      report("cpt"),
      report("dx"),
      report("types"),
      report("doctors"),
      report("cities"),
      report("zips"),
      report("providers"),
      go_to("menu"),

      one("cpt", "cpt"),
      one("dx", "dx"),
      one("types", "types"),
      one("doctors", "doctors"),
      one("cities", "cities"),
      one("zips", "zips"),
      one("providers", "providers"),

      label("quit"),
      clear(15, 1),
  });
  return s;
}

}  // namespace zano::batch
