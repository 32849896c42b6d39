// Recognising the handshake failure of input that ended before `initialize`.

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include <common/error.hpp>
#include <tixhub/mcp/stdio.hpp>
#include <tixhub/server/stdio.hpp>

namespace {

// Pins the check to two conditions at once: the exception is a ConnectionClosed and its context is
// exactly "initialize request". A capital letter, a trailing space or the shorter "initialized" is
// enough to get false.
TEST(InitializeEofTest, OnlyConnectionClosedWithTheInitializeContext) {
  EXPECT_TRUE(tixhub::is_initialize_eof(tixhub::mcp::ConnectionClosed("initialize request")));
  EXPECT_FALSE(tixhub::is_initialize_eof(tixhub::mcp::ConnectionClosed("Initialize request")));
  EXPECT_FALSE(tixhub::is_initialize_eof(tixhub::mcp::ConnectionClosed("initialize request ")));
  EXPECT_FALSE(tixhub::is_initialize_eof(tixhub::mcp::ConnectionClosed("initialized")));
  // Matching text does not help when the exception type differs.
  EXPECT_FALSE(tixhub::is_initialize_eof(common::Error("connection closed: initialize request")));
  EXPECT_FALSE(tixhub::is_initialize_eof(std::runtime_error("initialize request")));
}

}  // namespace
