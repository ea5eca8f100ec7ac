// Swapping several files into place as one step, safe against a kill at any
// instant. Before the first rename a journal beside the data file (its name
// with ".SWP") lists every rename in order and the files to delete after the
// last one; it is synced, the renames run, the files are deleted and the
// journal goes last. Whoever opens the data file and finds a journal whose
// writer is gone completes the swap (or, when it cannot be completed and no
// file has been replaced yet, rolls it back) before anything else, so the
// files under their names are always the old set or the new one.
//
// The journal is a text file:
//   ZANO SWAP 1
//   N<TAB>from<TAB>to      a rename onto a free name
//   R<TAB>from<TAB>to      a rename over an existing file (its writer cannot
//                          undo the renames once this one is done)
//   D<TAB>name             deleted once every rename is done
//   END
// Names are the files' names in the journal's directory. The writer holds
// the journal locked (datafile/station_lock.h) while it exists, so that a
// reader never takes a swap under way for one cut off.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace zano {

struct SwapRename {
  std::string from, to;  // paths in the data file's directory
};

enum class SwapResult {
  kDone,       // every rename done, the files deleted, the journal gone
  kUnchanged,  // nothing renamed, or a rename failed and those done were undone
  kPartial,    // a rename failed after one that replaced a file: every later
               // rename that could be done was done; the journal is gone
  kPending,    // a rename failed and undoing failed too: the journal stays
               // for the next open to finish
};

// The journal's path for a data file: its name with ".SWP".
std::string swap_journal_path(std::string_view data_path);

// Writes the journal and swaps. A journal already there is refused
// (kUnchanged): the caller recovers it first. The last-error cell holds the
// code of the first failure.
SwapResult swap_files(std::string_view data_path, const std::vector<SwapRename>& renames,
                      const std::vector<std::string>& afterwards);

// Finishes what a journal beside the data file describes: 0 when there is
// none (or it was incomplete, so nothing had been renamed: it is deleted) or
// the swap was completed; 1 when another process holds the
// journal (a swap under way) for longer than `wait_ms`; -1 when a rename or
// a delete failed (the journal stays; last-error cell set).
int swap_recover(std::string_view data_path, int wait_ms = 5000);

}  // namespace zano
