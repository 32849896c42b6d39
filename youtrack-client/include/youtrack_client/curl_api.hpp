#pragma once
// libcurl, loaded on first use rather than at process start: the library and its dozens of
// dependencies cost several milliseconds in the dynamic loader, which `tix --help` should not
// pay. <curl/curl.h> supplies types and constants only; every call goes through here.
//
// Each function below loads the library once (thread-safe) and throws common::Error naming the
// library when it cannot be loaded or lacks a function. The setopt/getinfo overloads pass each
// value with the type libcurl reads for it.

#include <cstddef>
#include <type_traits>

#include <curl/curl.h>

namespace youtrack_client::curl {

inline constexpr const char* k_library = "libcurl.so.4";

// The libcurl functions this program calls.
struct Api {
  CURLcode (*global_init)(long flags) = nullptr;
  CURL* (*easy_init)() = nullptr;
  void (*easy_cleanup)(CURL* handle) = nullptr;
  void (*easy_reset)(CURL* handle) = nullptr;
  CURLcode (*easy_setopt)(CURL* handle, CURLoption option, ...) = nullptr;
  CURLcode (*easy_perform)(CURL* handle) = nullptr;
  CURLcode (*easy_getinfo)(CURL* handle, CURLINFO info, ...) = nullptr;
  const char* (*easy_strerror)(CURLcode code) = nullptr;
  CURLSH* (*share_init)() = nullptr;
  CURLSHcode (*share_setopt)(CURLSH* share, CURLSHoption option, ...) = nullptr;
  CURLSHcode (*share_cleanup)(CURLSH* share) = nullptr;
  curl_slist* (*slist_append)(curl_slist* list, const char* text) = nullptr;
  void (*slist_free_all)(curl_slist* list) = nullptr;
};

// Opens `library` and resolves every member of Api; throws common::Error naming the library
// (and the missing function). The library stays loaded for the life of the process.
Api load(const char* library);

// The process's libcurl (k_library), loaded by the first call. A failed load is retried by the
// next call.
const Api& api();

inline CURLcode global_init(long flags) {
  return api().global_init(flags);
}
inline CURL* easy_init() {
  return api().easy_init();
}
inline void easy_cleanup(CURL* handle) {
  api().easy_cleanup(handle);
}
inline void easy_reset(CURL* handle) {
  api().easy_reset(handle);
}
inline CURLcode easy_perform(CURL* handle) {
  return api().easy_perform(handle);
}
inline const char* easy_strerror(CURLcode code) {
  return api().easy_strerror(code);
}

// Integer options read a long; curl_off_t is a long here too.
static_assert(std::is_same_v<curl_off_t, long>, "the long overload also carries curl_off_t");
inline CURLcode easy_setopt(CURL* handle, CURLoption option, long value) {
  return api().easy_setopt(handle, option, value);
}
inline CURLcode easy_setopt(CURL* handle, CURLoption option, std::nullptr_t) {
  return api().easy_setopt(handle, option, static_cast<void*>(nullptr));
}
// Strings, blobs, lists, user data and callbacks are passed as the pointer they are.
template <typename T>
CURLcode easy_setopt(CURL* handle, CURLoption option, T* pointer) {
  return api().easy_setopt(handle, option, pointer);
}

template <typename T>
CURLcode easy_getinfo(CURL* handle, CURLINFO info, T* out) {
  return api().easy_getinfo(handle, info, out);
}

inline CURLSH* share_init() {
  return api().share_init();
}
inline CURLSHcode share_cleanup(CURLSH* share) {
  return api().share_cleanup(share);
}
// CURLSHOPT_SHARE and CURLSHOPT_UNSHARE read an int.
inline CURLSHcode share_setopt(CURLSH* share, CURLSHoption option, curl_lock_data data) {
  return api().share_setopt(share, option, static_cast<int>(data));
}
template <typename T>
CURLSHcode share_setopt(CURLSH* share, CURLSHoption option, T* pointer) {
  return api().share_setopt(share, option, pointer);
}

inline curl_slist* slist_append(curl_slist* list, const char* text) {
  return api().slist_append(list, text);
}
inline void slist_free_all(curl_slist* list) {
  api().slist_free_all(list);
}

}  // namespace youtrack_client::curl
