#include <common/log.hpp>

#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace clog = common::log;

namespace {

struct FilterCase {
  std::string text;
  std::string target;
  clog::Level level;
  bool enabled;
};

class FilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterTest, Decides) {
  auto f = clog::Filter::parse(GetParam().text);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->enabled(GetParam().target, GetParam().level), GetParam().enabled);
}

INSTANTIATE_TEST_SUITE_P(
    Directives, FilterTest,
    ::testing::Values(FilterCase{"", "tix", clog::Level::Error, false},
                      FilterCase{"info", "anything", clog::Level::Info, true},
                      FilterCase{"info", "anything", clog::Level::Debug, false},
                      FilterCase{"error,tix=debug", "tix::commands", clog::Level::Debug, true},
                      FilterCase{"error,tix=debug", "tixhub", clog::Level::Debug, false},
                      FilterCase{"error,tix=debug", "tixhub", clog::Level::Error, true},
                      FilterCase{"tix=trace,tix::x=off", "tix::x::y", clog::Level::Error, false},
                      FilterCase{"WARN", "a", clog::Level::Warn, true},
                      FilterCase{"youtrack_client", "youtrack_client::client", clog::Level::Trace,
                                 true}));

TEST(Filter, RefusesMalformed) {
  EXPECT_FALSE(clog::Filter::parse("tix=loud").has_value());
  EXPECT_FALSE(clog::Filter::parse("a b").has_value());
}

TEST(Format, TextLine) {
  std::vector<clog::SpanView> spans{{"tool", {{"name", "x"}}}};
  auto line = clog::format_text_line("2026-01-01T00:00:00.000000Z", clog::Level::Info, spans,
                                     "tool call started", {{"elapsed_ms", 5u}}, false);
  EXPECT_EQ(line,
            "2026-01-01T00:00:00.000000Z  INFO tool{name=x}: tool call started elapsed_ms=5\n");
}

TEST(Format, JsonLine) {
  std::vector<clog::SpanView> spans{{"outer", {}}, {"inner", {{"a", 1}}}};
  auto line = clog::format_json_line("T", clog::Level::Warn, spans, "m", {{"k", "v"}});
  EXPECT_EQ(line,
            R"({"timestamp":"T","level":"WARN","fields":{"message":"m","k":"v"},)"
            R"("span":{"a":1,"name":"inner"},"spans":[{"name":"outer"},{"a":1,"name":"inner"}]})"
            "\n");
}

TEST(Logger, SpansAndFieldsRecordedLaterFromManyThreads) {
  std::mutex m;
  std::vector<std::string> lines;
  clog::Settings s;
  s.filter = *clog::Filter::parse("debug");
  s.format = clog::Format::Json;
  s.writer = [&](std::string_view l) {
    std::lock_guard lock(m);
    lines.emplace_back(l);
  };
  clog::reinstall_for_tests(std::move(s));
  clog::Span span("t", clog::Level::Info, "call", {{"id", 1}});
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      auto g = span.enter();
      span.record("late", true);
      clog::info("t", "hello");
    });
  }
  for (auto& t : threads) {
    t.join();
  }
  clog::reinstall_for_tests(std::nullopt);
  ASSERT_EQ(lines.size(), 8u);
  for (const auto& l : lines) {
    auto j = nlohmann::json::parse(l);
    EXPECT_EQ(j["span"]["late"], true);
    EXPECT_EQ(j["fields"]["message"], "hello");
  }
}

}  // namespace
