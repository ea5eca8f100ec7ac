/*
 * Passes a message for the user to the installed hook, or to standard error when there is none.
 */
#include "runtime/notice.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace zano {
namespace {
std::mutex g_mu;
NoticeHook g_hook;
}  // namespace

NoticeHook set_notice_hook(NoticeHook hook) {
  std::lock_guard<std::mutex> lock(g_mu);
  NoticeHook old = std::move(g_hook);
  g_hook = std::move(hook);
  return old;
}

void notify_user(std::string_view message) {
  // The hook is called from a copy with the mutex released, so it may itself call notify_user or
  // set_notice_hook without deadlock.
  NoticeHook hook;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    hook = g_hook;
  }
  if (hook) {
    hook(message);
    return;
  }
  std::string line(message);
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace zano
