#include <youtrack_client/curl_api.hpp>

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <string>

#include <common/error.hpp>

namespace youtrack_client::curl {

namespace {

template <typename F>
void resolve(void* library, const char* library_name, const char* symbol, F& slot) {
  dlerror();
  void* address = dlsym(library, symbol);
  if (address == nullptr) {
    const char* why = dlerror();
    throw common::Error(std::string("could not load ") + library_name,
                        {std::string("missing function ") + symbol +
                         (why != nullptr ? std::string(": ") + why : std::string())});
  }
  slot = reinterpret_cast<F>(address);
}

}  // namespace

Api load(const char* library) {
  // RTLD_LOCAL keeps libcurl's own dependencies out of the global symbol scope.
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    throw common::Error(std::string("could not load ") + library,
                        {why != nullptr ? std::string(why) : std::string("unknown reason")});
  }
  Api api;
  try {
    resolve(handle, library, "curl_global_init", api.global_init);
    resolve(handle, library, "curl_easy_init", api.easy_init);
    resolve(handle, library, "curl_easy_cleanup", api.easy_cleanup);
    resolve(handle, library, "curl_easy_reset", api.easy_reset);
    resolve(handle, library, "curl_easy_setopt", api.easy_setopt);
    resolve(handle, library, "curl_easy_perform", api.easy_perform);
    resolve(handle, library, "curl_easy_getinfo", api.easy_getinfo);
    resolve(handle, library, "curl_easy_strerror", api.easy_strerror);
    resolve(handle, library, "curl_share_init", api.share_init);
    resolve(handle, library, "curl_share_setopt", api.share_setopt);
    resolve(handle, library, "curl_share_cleanup", api.share_cleanup);
    resolve(handle, library, "curl_slist_append", api.slist_append);
    resolve(handle, library, "curl_slist_free_all", api.slist_free_all);
  } catch (...) {
    dlclose(handle);
    throw;
  }
  // The handle is kept open on success: the pointers live as long as the process.
  return api;
}

const Api& api() {
  // A mutex rather than std::call_once: a failed load must leave the next call free to retry,
  // and call_once after a throwing callable is unreliable with some thread libraries.
  static std::atomic<const Api*> ready{nullptr};
  static std::mutex mutex;
  static Api loaded;
  if (const Api* a = ready.load(std::memory_order_acquire)) {
    return *a;
  }
  std::lock_guard lock(mutex);
  if (const Api* a = ready.load(std::memory_order_relaxed)) {
    return *a;
  }
  loaded = load(k_library);
  ready.store(&loaded, std::memory_order_release);
  return loaded;
}

}  // namespace youtrack_client::curl
