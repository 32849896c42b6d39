/*
 * Checks the table of libcurl functions that is filled by loading the library by name at run time.
 * One test inspects a freshly loaded table, one calls libcurl through the wrapper functions, and
 * one has several threads ask for the shared table at once. The failure cases call the loader
 * directly, so that its error can be examined without touching the shared table.
 */
#include <youtrack_client/curl_api.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <common/error.hpp>

namespace {

namespace curl = youtrack_client::curl;
using testing::HasSubstr;

TEST(CurlApi, LoadsEveryFunctionTheProgramCalls) {
  const curl::Api api = curl::load(curl::k_library);
  const void* members[] = {
      reinterpret_cast<const void*>(api.global_init),
      reinterpret_cast<const void*>(api.easy_init),
      reinterpret_cast<const void*>(api.easy_cleanup),
      reinterpret_cast<const void*>(api.easy_reset),
      reinterpret_cast<const void*>(api.easy_setopt),
      reinterpret_cast<const void*>(api.easy_perform),
      reinterpret_cast<const void*>(api.easy_getinfo),
      reinterpret_cast<const void*>(api.easy_strerror),
      reinterpret_cast<const void*>(api.share_init),
      reinterpret_cast<const void*>(api.share_setopt),
      reinterpret_cast<const void*>(api.share_cleanup),
      reinterpret_cast<const void*>(api.slist_append),
      reinterpret_cast<const void*>(api.slist_free_all),
  };
  // The array holds 13 pointers. A function pointer added to Api but not to this list makes the
  // two sizes differ and stops the build.
  static_assert(sizeof(members) == sizeof(curl::Api), "a member of Api is not checked here");
  for (const void* m : members) {
    EXPECT_NE(m, nullptr);
  }
}

TEST(CurlApi, CallsReachTheLoadedLibrary) {
  EXPECT_STREQ(curl::easy_strerror(CURLE_OK), "No error");

  curl_slist* list = curl::slist_append(nullptr, "Accept: */*");
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list->data, "Accept: */*");
  curl::slist_free_all(list);

  CURL* h = curl::easy_init();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(curl::easy_setopt(h, CURLOPT_URL, "http://127.0.0.1:1/"), CURLE_OK);
  // libcurl reads this option as a long, hence the suffix.
  EXPECT_EQ(curl::easy_setopt(h, CURLOPT_TIMEOUT_MS, 1000L), CURLE_OK);
  EXPECT_EQ(curl::easy_setopt(h, CURLOPT_CAINFO, nullptr), CURLE_OK);
  // Starts at -1 so that the 0 below proves the call wrote it; no transfer has run, so there is no
  // response code yet.
  long status = -1;
  EXPECT_EQ(curl::easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status), CURLE_OK);
  EXPECT_EQ(status, 0);
  curl::easy_cleanup(h);

  CURLSH* share = curl::share_init();
  ASSERT_NE(share, nullptr);
  EXPECT_EQ(curl::share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS), CURLSHE_OK);
  EXPECT_EQ(curl::share_cleanup(share), CURLSHE_OK);
}

TEST(CurlApi, ConcurrentFirstUsesShareOneLoad) {
  // Sized before the threads start and not resized, so each reference stays valid and each thread
  // writes its own slot. The slots are read only after all joins.
  std::vector<const curl::Api*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (auto& slot : seen) {
    threads.emplace_back([&slot] { slot = &curl::api(); });
  }
  for (auto& t : threads) {
    t.join();
  }
  for (const auto* p : seen) {
    EXPECT_EQ(p, &curl::api());
  }
}

struct LoadFailure {
  std::string library;
  std::string cause_part;
};

class CurlApiLoadFailure : public testing::TestWithParam<LoadFailure> {};

TEST_P(CurlApiLoadFailure, ThrowsAnErrorNamingTheLibrary) {
  const auto& c = GetParam();
  try {
    curl::load(c.library.c_str());
    FAIL() << "loading " << c.library << " succeeded";
  } catch (const common::Error& e) {
    EXPECT_EQ(e.message(), "could not load " + c.library);
    // Fatal on purpose: the next line indexes the first cause.
    ASSERT_EQ(e.causes().size(), 1u);
    EXPECT_THAT(e.causes()[0], HasSubstr(c.cause_part));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, CurlApiLoadFailure,
    testing::Values(LoadFailure{"libtix-absent-library.so.9", "libtix-absent-library.so.9"},
                    // Present but not libcurl: the first function it lacks is named.
                    LoadFailure{"libc.so.6", "missing function curl_global_init"}));

}  // namespace
