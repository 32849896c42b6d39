// The process runtime: no threads until asked, work runs on its workers once started, and
// dropping it joins them.

#include <atomic>
#include <future>
#include <thread>

#include <gtest/gtest.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <tix/runtime.hpp>

namespace tix::runtime {
namespace {

TEST(Runtime, StartsNoThreadUntilAsked) {
  Runtime rt;
  EXPECT_EQ(rt.threads(), 0u);
  std::atomic<bool> ran{false};
  boost::asio::post(rt.io(), [&] { ran = true; });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(ran);
}

TEST(Runtime, RunsPostedWorkOnItsWorkers) {
  Runtime rt;
  std::promise<std::thread::id> where;
  boost::asio::post(rt.io(), [&] { where.set_value(std::this_thread::get_id()); });
  rt.start(2);
  rt.start(5);  // a second start changes nothing
  EXPECT_EQ(rt.threads(), 2u);
  auto f = where.get_future();
  ASSERT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_NE(f.get(), std::this_thread::get_id());
  rt.stop();
  EXPECT_EQ(rt.threads(), 0u);
  rt.stop();
}

}  // namespace
}  // namespace tix::runtime
