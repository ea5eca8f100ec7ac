// Cases for the label build tests (CMakeLists.txt): the sound case must
// build; each other case must fail to build, with the compiler naming why.
#include <string>

#include "common/form_action.h"
#include "common/help_topics.h"
#include "common/record.h"
#include "common/record_form.h"

namespace zano {

// One macro picks the body, so each build compiles a single case and its failure cannot come from
// another.
int label_case() {
  MasterRecord rec;
#if defined(LABEL_CASE_sound)
  // Uses correct labels in the same kinds of call as the failing cases, which shows that those
  // calls compile when the label is right.
  rec.set_string("MAS:PT_LNAME", "SMITH");
  FormPick p;
  p.copies = {{"DOC:DOCTOR", "MAS:DOCTOR"}};
  return rec.get_long("MAS:ID_NO") + int(rec.get_money("MAS:UNOFF_BAL")) + key_number("MAS:ID_KEY") +
         int(TextLabel("USER_NAME").index()) + int(main_help("SHOENC").size());
#elif defined(LABEL_CASE_misspelt_field)
  return int(rec.get_string("MAS:PT_LNAM").size());
#elif defined(LABEL_CASE_unknown_prefix)
  // Differs from the sound call only in the prefix.
  return rec.get_long("MAX:ID_NO");
#elif defined(LABEL_CASE_money_of_text)
  return int(rec.get_money("MAS:PT_LNAME"));
#elif defined(LABEL_CASE_integer_of_text)
  return rec.get_long("MAS:PT_LNAME");
#elif defined(LABEL_CASE_text_of_integer)
  // The field exists but is an integer, so only its type can be the reason for refusal.
  return int(rec.get_raw("MAS:ID_NO").size());
#elif defined(LABEL_CASE_misspelt_key)
  return key_number("MAS:ID_KY");
#elif defined(LABEL_CASE_misspelt_copy)
  FormPick p;
  p.copies = {{"DOC:DOCTR", "MAS:DOCTOR"}};
  return 0;
#elif defined(LABEL_CASE_unknown_help_topic)
  return int(main_help("SHOENCX").size());
#elif defined(LABEL_CASE_run_time_text)
  // The text is a real label, but c_str() is no constant expression, so it cannot be checked while
  // compiling.
  std::string label = "MAS:ID_NO";
  return rec.get_long(label.c_str());
#endif
}

}  // namespace zano
