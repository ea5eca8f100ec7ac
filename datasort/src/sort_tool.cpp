#include "datasort/sort_tool.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "datafile/key_file.h"
#include "datafile/key_page.h"
#include "datafile/memo.h"
#include "datasort/sort.h"
#include "datasort/sort_key.h"

namespace zano {

namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

std::string upper_str(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = upper(c);
  return u;
}

std::string trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

size_t name_start(std::string_view p) {
  size_t cut = p.find_last_of("/\\");
  return cut == std::string_view::npos ? 0 : cut + 1;
}

// A name without an extension gets ".DAT".
std::string with_dat(std::string_view p) {
  std::string s(p);
  if (s.find('.', name_start(s)) == std::string::npos) s += ".DAT";
  return s;
}

std::string extension(std::string_view p) {
  size_t dot = p.find('.', name_start(p));
  return dot == std::string_view::npos ? std::string() : upper_str(p.substr(dot));
}

// Extensions of the tools' own side files and of a file's companions.
bool side_extension(std::string_view ext) {
  static const char* names[] = {".NEW", ".T00", ".T01", ".M00", ".M01", ".MEM", ".KTP",
                                ".KNW", ".BLD", ".LOG", ".SWP"};
  for (const char* n : names)
    if (ext == n) return true;
  if (ext.size() == 4 && ext[1] == 'K') {
    auto b36 = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); };
    if (b36(ext[2]) && b36(ext[3])) return true;
  }
  return false;
}

bool same_file(std::string_view a, std::string_view b) {
  FileStat sa, sb;
  if (file_stat(a, &sa) != 0 || file_stat(b, &sb) != 0) return false;
  return sa.device == sb.device && sa.inode == sb.inode;
}

// The path without its extension, as found, upper-cased: two data files of
// one family share their memo and key files.
std::string family(std::string_view p) {
  std::string r = file_resolve_name(p);
  size_t dot = r.find('.', name_start(r));
  std::string dir = r.substr(0, name_start(r));
  FileStat st;
  // Compare directories by identity where they exist.
  std::string id = dir;
  if (file_stat(dir.empty() ? "." : dir, &st) == 0)
    id = std::to_string(st.device) + ":" + std::to_string(st.inode) + "/";
  return id + upper_str(r.substr(name_start(r), dot == std::string::npos ? std::string::npos
                                                                         : dot - name_start(r)));
}

bool wildcard_match(std::string_view pat, std::string_view name) {
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pat.size() && (pat[p] == '?' || upper(pat[p]) == upper(name[n]))) {
      ++p;
      ++n;
    } else if (p < pat.size() && pat[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  return p == pat.size();
}

void delete_if_there(const std::string& p) {
  if (file_is_regular(p)) file_delete(p);
}

// The data path whose stem names the key files built before the swap.
std::string staged_key_base(const std::string& output) {
  size_t ns = name_start(output);
  size_t dot = output.find('.', ns);
  if (dot == std::string::npos) dot = output.size();
  return output.substr(0, dot) + "~" + output.substr(dot);
}

// The files of the family of `base` (its stem with any extension) from one
// listing of its directory, by upper-case extension; the names as found.
// False when the directory cannot be listed.
bool list_family(const std::string& base, std::map<std::string, std::string>* found) {
  found->clear();
  const size_t ns = name_start(base);
  size_t dot = base.find('.', ns);
  if (dot == std::string::npos) dot = base.size();
  const std::string stem = upper_str(std::string_view(base).substr(ns, dot - ns));
  const std::string dir = ns == 0 ? "." : base.substr(0, ns - 1);
  std::vector<std::string> names;
  if (file_io().list_dir(file_resolve_name(dir.empty() ? "/" : dir), &names) != 0) return false;
  for (const std::string& n : names) {
    size_t d = n.find('.');
    if (d == std::string::npos || upper_str(std::string_view(n).substr(0, d)) != stem) continue;
    (*found)[upper_str(std::string_view(n).substr(d))] = base.substr(0, ns) + n;
  }
  return true;
}

// The number of a key file's extension (".K01" is 1), 0 for another one.
unsigned key_number_of(std::string_view ext) {
  for (unsigned k = 1; k <= 255; ++k)
    if (ext == key_file_extension(k)) return k;
  return 0;
}

// Every key file of the family of `base`, with a build's leftovers (and,
// for the staged family, its report). One listing, not a look-up per key.
void delete_key_family(const std::string& base) {
  const bool staged = base.find('~', name_start(base)) != std::string::npos;
  std::map<std::string, std::string> found;
  if (!list_family(base, &found)) {
    for (unsigned k = 1; k <= 255; ++k) delete_if_there(key_file_path(base, k));
    return;
  }
  for (const auto& [ext, path] : found)
    if (key_number_of(ext) || ext == ".KNW" || ext == ".KTP" || (staged && ext == ".BLD"))
      file_delete(path);
}

// Rewrites the duplicates report of the staged build in place, the key
// files named as they will be after the swap. True when it is there.
bool rewrite_report(const std::string& staged_report, const std::string& staged_base,
                    const std::string& base) {
  std::string text;
  FileHandle h = file_open(staged_report, kOpenRead);
  if (h == kNoFile) return false;
  char buf[4096];
  long n;
  while ((n = file_read(h, buf, sizeof buf)) > 0) text.append(buf, size_t(n));
  file_close(h);
  if (n < 0) {
    file_delete(staged_report);
    return false;
  }
  const std::string a = path_with_extension(staged_base, ".K"), b = path_with_extension(base, ".K");
  for (size_t at = 0; (at = text.find(a, at)) != std::string::npos; at += b.size())
    text.replace(at, a.size(), b);
  FileHandle o = file_create(staged_report);
  if (o == kNoFile) return false;
  bool ok = file_write(o, text.data(), text.size()) == 0;
  ok = file_close(o) == 0 && ok;
  if (!ok) file_delete(staged_report);
  return ok;
}

// Removes what a run on this output that was cut off left: the copy, the
// sorted and run files, the old memo file kept aside and the staged key
// files. False when a run still under way holds them.
bool remove_leftovers(const std::string& output, const std::string& stage_keys) {
  for (const char* ext : {".T00", ".NEW"}) {
    const std::string p = path_with_extension(output, ext);
    if (!file_is_regular(p)) continue;
    StationLock probe;
    if (probe.take_exclusive(p) == EAGAIN) return false;
  }
  for (const char* ext : {".T00", ".M00", ".NEW", ".T01", ".M01"})
    delete_if_there(path_with_extension(output, ext));
  delete_key_family(stage_keys);
  return true;
}

SortToolResult result(int exit_code, int code, std::string_view text) {
  SortToolResult r;
  r.exit_code = exit_code;
  r.code = code;
  r.text = std::string(text);
  return r;
}

SortToolResult code_result(int code) { return result(sort_code_exit(code), code, sort_code_text(code)); }

// One run: these inputs into this output.
SortToolResult run_one(const std::vector<std::string>& names, bool several, std::string output,
                       const SortToolOptions& o, SortPrompt& prompt) {
  CombineJob job;
  job.several = several;
  job.compress = o.compress;
  job.retain_deletions = o.retain_deletions;
  job.remove_key_files = o.remove_key_files;
  job.budget = o.budget;
  job.prompt = &prompt;
  if (names.empty()) return code_result(sort_code::kEmptyOutput);

  // The output: a name of its own, not a side file, and not sharing the
  // memo or key files of an input it is not.
  if (output.empty()) output = names.front();
  // "~" marks the names of the staged key files.
  if (output.size() >= 79 || side_extension(extension(output)) ||
      output.find('~', name_start(output)) != std::string::npos)
    return code_result(sort_code::kInvalidFilename);
  // A swap of an earlier run that was cut off is finished first.
  auto recover = [](const std::string& p) { return swap_recover(p); };
  if (int r = recover(output)) return code_result(r == 1 ? sort_code::kInUse : sort_code::kAccessDenied);
  for (const std::string& n : names)
    if (int r = recover(n)) return code_result(r == 1 ? sort_code::kInUse : sort_code::kAccessDenied);
  job.output_path = file_resolve_name(output);
  const bool output_exists = file_is_regular(job.output_path);
  job.inputs.resize(names.size());
  bool replacing = false;
  for (size_t i = 0; i < names.size(); ++i) {
    SortInput& in = job.inputs[i];
    in.path = file_resolve_name(names[i]);
    if (side_extension(extension(in.path))) return code_result(sort_code::kInvalidFilename);
    in.replaced = output_exists && same_file(in.path, job.output_path);
    // An input named as the output that is not there is reported by its open.
    const bool same_name = upper_str(in.path) == upper_str(job.output_path);
    if (in.replaced) {
      replacing = true;
      job.output_path = in.path;
    } else if (!same_name && family(in.path) == family(job.output_path)) {
      return code_result(sort_code::kInvalidFilename);
    }
  }
  if (output_exists) {
    prompt.show(sort_text::kExistingReplaced);
    if (!replacing) {
      if (!sort_may_replace(job.output_path)) return code_result(sort_code::kAccessDenied);
      int e = job.replaced_lock.take_exclusive(job.output_path);
      if (e == EAGAIN) return code_result(sort_code::kInUse);
      if (e != 0) return code_result(sort_code::kAccessDenied);
    }
  }

  // The inputs, in the order given.
  for (size_t i = 0; i < job.inputs.size(); ++i) {
    int c = sort_input_open(job, job.inputs[i], i > 0);
    if (c != 0) {
      for (SortInput& in : job.inputs) in.close();
      return code_result(c);
    }
  }

  // Exclusive use of the output's family is held now (the file it replaces
  // is locked): what an earlier run that was cut off left goes.
  if (!remove_leftovers(job.output_path, staged_key_base(job.output_path))) {
    for (SortInput& in : job.inputs) in.close();
    return code_result(sort_code::kInUse);
  }

  // The sort key, read against the layout before anything is written.
  SortKey key;
  const bool sort_wanted = !trim(o.sort_key).empty();
  if (sort_wanted && !o.compress) {
    std::string refusal = sort_key_parse(o.sort_key, job.output, key);
    if (!refusal.empty()) {
      for (SortInput& in : job.inputs) in.close();
      return result(kSortExitMismatch, 0, refusal);
    }
  }

  // Every stage works on the output under temporary names: the copy as
  // ".T00"/".M00", the sorted file as ".NEW" (renamed to ".T00"), the key
  // files under the stem with a "~" (a name no data file of the system can
  // have). Only when all of them succeeded is the result swapped in, so a
  // failure at any stage leaves the files that were there as they were.
  job.stage_only = true;
  int c = datafile_combine(job);
  if (c != 0) {
    std::string_view text = c == 1   ? sort_text::kInsufficientMemory
                            : c == 3 ? sort_text::kCannotReadData
                            : c == 2 ? sort_text::kCannotWriteOutput
                                     : sort_text::kUnchanged;
    if (job.output.handle != kNoFile) file_close(job.output.handle);
    return result(kSortExitStageFailed, c, text);
  }
  DataFileControl& out = job.output;
  const bool memo = out.header.has(DataFileFlags::kMemo);
  const std::string new_path = path_with_extension(job.output_path, ".NEW");
  const std::string run_path = path_with_extension(job.output_path, ".T01");
  const std::string stage_keys = staged_key_base(job.output_path);
  auto close_out = [&]() {
    if (out.handle != kNoFile) file_close(out.handle);
    out.handle = kNoFile;
  };
  // Leaves nothing of the run behind; the files that were there stay.
  auto abandon = [&](int exit_code, int code, std::string_view text) {
    close_out();
    file_delete(job.temp_path);
    if (memo) file_delete(job.temp_memo_path);
    delete_if_there(new_path);
    delete_if_there(run_path);
    delete_key_family(stage_keys);
    job.output_lock.release();
    for (SortInput& in : job.inputs) in.close();
    return result(exit_code, code, text);
  };

  if (sort_wanted) {
    if (o.compress) {
      prompt.show(sort_text::kCompressedNotSorted);
    } else {
      prompt.progress(several || names.size() > 1 ? sort_text::kSortingFiles
                                                  : sort_text::kSortingFile);
      bool written = false;
      uint32_t head = 0;
      int s = datafile_sort_to(out, key, o.budget, new_path, run_path, false, &written, &head);
      if (s != 0) {
        if (s == sort_result::kNoMemory)
          return abandon(kSortExitNoMemory, s, sort_text::kInsufficientMemory);
        return abandon(kSortExitStageFailed, s, sort_text::kCannotWriteData);
      }
      if (written) {
        // The sorted file takes the copy's temporary name, locked before.
        StationLock sorted_lock;
        close_out();
        if (sorted_lock.take_exclusive(new_path) != 0 ||
            file_replace(new_path, job.temp_path) != 0)
          return abandon(kSortExitStageFailed, sort_result::kWriteFailed,
                         sort_text::kCannotWriteData);
        job.output_lock = std::move(sorted_lock);
        out.header.deleted_head = head;
        out.handle = file_open(job.temp_path, kOpenReadWrite);
        if (out.handle == kNoFile)
          return abandon(kSortExitStageFailed, sort_result::kReopenFailed,
                         sort_text::kCannotWriteData);
      }
    }
  }
  if (datafile_update_live_bounds(out) != 0)
    return abandon(kSortExitStageFailed, 0, sort_text::kCannotUpdateHeader);
  const bool build_keys = !o.compress && !o.remove_key_files && !out.keys.empty();
  if (build_keys) {
    KeyBuildSettings ks;
    ks.budget = KeyBuildBudget{o.budget.key_bytes, o.budget.key_bytes};
    ks.progress = [&](std::string_view t) { prompt.progress(t); };
    out.path = stage_keys;  // names the key files, their spill and the report
    int k = key_build_all(out, ks);
    out.path = job.temp_path;
    if (k != 0) return abandon(kSortExitStageFailed, 0, sort_text::kCannotWriteKey);
    if (datafile_update_live_bounds(out) != 0)
      return abandon(kSortExitStageFailed, 0, sort_text::kCannotUpdateHeader);
  }
  // The one sync the data file needs: after its last change, before the
  // rename makes it visible.
  if (file_commit(out.handle) != 0)
    return abandon(kSortExitStageFailed, 2, sort_text::kCannotWriteOutput);
  close_out();

  // The old key files and report go before the swap: should the run stop
  // before the swap is whole, no key file of the old records is left beside
  // the new ones (a missing key file is rebuilt at the next open).
  std::map<std::string, std::string> old_files;
  if (!list_family(job.output_path, &old_files))
    return abandon(kSortExitStageFailed, 2, sort_text::kCannotWriteOutput);
  for (const auto& [ext, path] : old_files)
    if ((key_number_of(ext) || ext == ".BLD") && file_delete(path) != 0)
      return abandon(kSortExitStageFailed, 2, sort_text::kCannotWriteOutput);

  // The new key files and report follow the pair in the same swap.
  const std::string report = path_with_extension(job.output_path, ".BLD");
  const std::string staged_report = path_with_extension(stage_keys, ".BLD");
  std::vector<SwapRename> after;
  std::map<std::string, std::string> staged_files;
  if (!list_family(stage_keys, &staged_files))
    return abandon(kSortExitStageFailed, 0, sort_text::kCannotWriteKey);
  for (const auto& [ext, path] : staged_files)
    if (key_number_of(ext)) after.push_back({path, key_file_path(job.output_path, key_number_of(ext))});
  const bool has_report = staged_files.count(".BLD") &&
                          rewrite_report(staged_files[".BLD"], stage_keys, job.output_path);
  if (has_report) after.push_back({staged_files[".BLD"], report});

  // The swap, through its journal: data and memo file, then the key files.
  SwapResult sw = sort_swap_pair(job.temp_path, job.output_path, memo ? job.temp_memo_path : "",
                                 memo ? memo_file_path(job.output_path) : "", after);
  if (sw == SwapResult::kUnchanged)
    return abandon(kSortExitStageFailed, 2, sort_text::kCannotWriteOutput);
  if (sw == SwapResult::kPending) {
    // Neither set could be put back whole: the journal stays, and the next
    // open of the file finishes the swap.
    job.output_lock.release();
    for (SortInput& in : job.inputs) in.close();
    return result(kSortExitStageFailed, 2, sort_text::kCannotWriteOutput);
  }
  job.swapped = true;
  if (sw == SwapResult::kPartial) {
    // The pair is new but a key file could not follow: every key file of
    // the family goes, so that the next open rebuilds them.
    delete_key_family(job.output_path);
    delete_key_family(stage_keys);
    job.output_lock.release();
    for (SortInput& in : job.inputs) in.close();
    return result(kSortExitStageFailed, 0, sort_text::kCannotWriteKey);
  }
  // Records that share a unique key are all kept (nothing is dropped), but
  // the run does not end as a clean one: exit 5, the report named.
  const bool duplicates = staged_files.count(".BLD") > 0;
  const std::string name =
      upper_str(file_resolve_name(report).substr(name_start(file_resolve_name(report))));
  if (has_report && file_is_regular(report) && prompt.can_ask()) {
    prompt.notice(sort_text::kDuplicateHeading,
                  {std::string(sort_text::kCreated) + name, std::string(sort_text::kPressAnyKey)});
  }
  job.output_lock.release();
  for (SortInput& in : job.inputs) in.close();
  SortToolResult r;
  r.files = 1;
  if (duplicates) {
    r.exit_code = kSortExitStageFailed;
    if (!prompt.can_ask())
      r.text = std::string(sort_text::kDuplicateHeading) + " - " + std::string(sort_text::kCreated) + name;
  }
  return r;
}

}  // namespace

SortToolResult sort_tool_run(const SortToolOptions& o, SortPrompt& prompt) {
  std::string text = trim(o.inputs);
  std::vector<std::string> names;
  for (size_t at = 0;;) {
    size_t plus = text.find('+', at);
    std::string n = trim(std::string_view(text).substr(at, plus == std::string::npos ? std::string::npos : plus - at));
    if (!n.empty()) names.push_back(n);
    if (plus == std::string::npos) break;
    at = plus + 1;
  }
  // Each name is checked before the list as a whole: one name too long for
  // a path is an invalid name, not too many files.
  for (const std::string& n : names)
    if (n.size() >= 79) return code_result(sort_code::kInvalidFilename);
  if (text.size() > 255) return code_result(sort_code::kTooManyInputs);
  const bool several = text.find('+') != std::string::npos;
  const bool wild = text.find_first_of("*?") != std::string::npos;
  if (wild && several) return result(kSortExitBadInput, 0, sort_text::kWildcardsNotAllowed);
  if (names.empty()) return code_result(sort_code::kEmptyOutput);
  if (!wild) {
    std::vector<std::string> paths;
    for (const std::string& n : names) paths.push_back(with_dat(n));
    std::string output = trim(o.output);
    if (output.empty() && paths.size() > 1) return code_result(sort_code::kInvalidFilename);
    if (output.size() >= 79) return code_result(sort_code::kInvalidFilename);
    return run_one(paths, several, output.empty() ? "" : with_dat(output), o, prompt);
  }
  // A wildcard: every matching file in its directory, each compacted in place.
  std::string pattern = with_dat(names.front());
  size_t ns = name_start(pattern);
  std::string dir = ns == 0 ? "." : pattern.substr(0, ns - 1);
  if (dir.empty()) dir = "/";
  std::string pat = pattern.substr(ns);
  std::vector<std::string> entries;
  if (file_io().list_dir(file_resolve_name(dir), &entries) != 0)
    return code_result(sort_code::kInvalidDirectory);
  std::sort(entries.begin(), entries.end());
  SortToolResult total;
  for (const std::string& e : entries) {
    if (e.empty() || e[0] == '.' || !wildcard_match(pat, e)) continue;
    if (side_extension(extension(e))) continue;
    std::string p = ns == 0 ? e : pattern.substr(0, ns) + e;
    if (!file_is_regular(p)) continue;
    SortToolResult r = run_one({p}, false, p, o, prompt);
    if (r.exit_code != 0) {
      r.files = total.files;
      return r;
    }
    ++total.files;
  }
  if (total.files == 0) return code_result(sort_code::kFileNotFound);
  return total;
}

}  // namespace zano
