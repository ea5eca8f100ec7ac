// Messages the run-time services give the user (a report target that cannot
// be opened, a print job kept in the spool folder). The screen layer installs
// the hook that shows them; until then they go to standard error.
#pragma once
#include <functional>
#include <string_view>

namespace zano {

using NoticeHook = std::function<void(std::string_view message)>;

// Installs the hook (an empty one: back to standard error); returns the old one.
NoticeHook set_notice_hook(NoticeHook hook);
// Gives the user a message through the hook.
void notify_user(std::string_view message);

}  // namespace zano
