// Reading a page of 100 issues into records versus a plain DOM parse of the same bytes, and
// writing the page back. Goal: the typed read costs at most twice the plain parse.

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <youtrack_client/json/read.hpp>
#include <youtrack_client/json/write.hpp>
#include <youtrack_client/models/issue.hpp>

namespace {

namespace json = youtrack_client::json;
namespace models = youtrack_client::models;

// A page shaped like YouTrack's answer to an issue listing with custom fields.
std::string make_page() {
  // ordered_json keeps keys in the order they are written here, where nlohmann::json would sort
  // them.
  nlohmann::ordered_json page = nlohmann::ordered_json::array();
  for (int i = 0; i < 100; ++i) {
    const std::string n = std::to_string(i);
    nlohmann::ordered_json fields = nlohmann::ordered_json::array();
    // Appends one custom field to the current issue. A null value stands for a field that is
    // present but empty, so the typed read meets that case too.
    auto add = [&](const char* name, const char* type, nlohmann::ordered_json value) {
      fields.push_back({{"name", name}, {"$type", type}, {"id", "142-" + n}, {"value", value}});
    };
    add("Priority", "SingleEnumIssueCustomField",
        {{"name", "Major"},
         {"localizedName", nullptr},
         {"id", "67-1"},
         {"$type", "EnumBundleElement"},
         {"color", {{"id", "20"}, {"background", "#fff"}, {"foreground", "#000"}}}});
    add("Type", "SingleEnumIssueCustomField",
        {{"name", "Task"}, {"id", "67-8"}, {"$type", "EnumBundleElement"}});
    // Every third issue is done, 34 of the 100 (0, 3, up to 99). The same test sets the issue's
    // resolved time below, so state and date agree.
    add("State", "StateIssueCustomField",
        {{"name", i % 3 == 0 ? "Done" : "In Progress"},
         {"isResolved", i % 3 == 0},
         {"id", "68-2"},
         {"$type", "StateBundleElement"}});
    add("Assignee", "SingleUserIssueCustomField",
        {{"login", "user" + n},
         {"fullName", "User Number " + n},
         {"ringId", "b1c2-" + n},
         {"id", "1-" + n},
         {"$type", "User"}});
    add("Subsystem", "SingleOwnedIssueCustomField", nullptr);
    // array() states that this is a list; with bare braces nlohmann infers object or array from
    // the contents.
    add("Fix versions", "MultiVersionIssueCustomField",
        nlohmann::ordered_json::array(
            {{{"name", "2024.1"}, {"id", "70-1"}, {"$type", "VersionBundleElement"}},
             {{"name", "2024.2"}, {"id", "70-2"}, {"$type", "VersionBundleElement"}}}));
    // The two forms agree when a day is 480 minutes: issue 5 has 485 minutes and reads "1d 5m".
    add("Estimation", "PeriodIssueCustomField",
        {{"minutes", 480 + i},
         {"presentation", "1d " + n + "m"},
         {"id", "p-" + n},
         {"$type", "PeriodValue"}});
    add("Spent time", "PeriodIssueCustomField", nullptr);
    // Milliseconds, one day later for each issue. The LL suffix keeps the product in 64 bits: for
    // issue 99 it is 8553600000, too large for a 32-bit int.
    add("Start date", "DateIssueCustomField", 1700000000000LL + i * 86400000LL);
    add("Due Date", "DateIssueCustomField", 1700500000000LL + i * 86400000LL);
    add("Story points", "SimpleIssueCustomField", 2.5 + i);
    // Quotes and backslashes are escaped in the JSON and the accented letter and dash take several
    // bytes, so reading covers more than plain ASCII copying.
    add("Notes", "TextIssueCustomField",
        {{"text",
          "Some **markdown** text with \"quotes\" and \\ backslashes, caf\u00e9 \u2013 " + n},
         {"$type", "TextFieldValue"}});
    // In the resolved entry one branch is wrapped in ordered_json because a number and nullptr
    // share no common type for the conditional.
    page.push_back(
        {{"id", "2-" + n},
         {"idReadable", "PROJ-" + n},
         {"summary", "Implement the feature number " + n + " of the release"},
         {"description", "A longer description of the work.\nLine two of issue " + n + "."},
         {"resolved", i % 3 == 0 ? nlohmann::ordered_json(1700900000000LL) : nullptr},
         {"customFields", fields},
         {"sprints", nlohmann::ordered_json::array({{{"id", "s-1"},
                                                     {"name", "Sprint 1"},
                                                     {"isCurrent", true},
                                                     {"start", 1},
                                                     {"finish", 2},
                                                     {"$type", "Sprint"}}})},
         {"tags",
          nlohmann::ordered_json::array({{{"id", "t-1"}, {"name", "backend"}, {"$type", "Tag"}}})},
         {"$type", "Issue"}});
  }
  return page.dump();
}

// Built on the first call and kept for the life of the program, so all measurements work on
// identical bytes and the reference stays valid.
const std::string& page() {
  static const std::string text = make_page();
  return text;
}

// Times the whole way from text to records, including freeing them, since the vector dies within
// each iteration. BM_PlainParse counts its freeing the same way.
void BM_TypedRead(benchmark::State& state) {
  for (auto _ : state) {
    auto issues = json::from_text<std::vector<models::Issue>>(page());
    // Keeps the compiler from dropping work whose result nobody reads.
    benchmark::DoNotOptimize(issues);
  }
  // Makes the library report bytes per second, comparable with BM_PlainParse because both read the
  // same page.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page().size()));
}
BENCHMARK(BM_TypedRead);

// The baseline: the same bytes into a generic JSON tree, with no conversion to records.
void BM_PlainParse(benchmark::State& state) {
  for (auto _ : state) {
    auto value = nlohmann::json::parse(page());
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page().size()));
}
BENCHMARK(BM_PlainParse);

void BM_WritePretty(benchmark::State& state) {
  // Read once outside the loop, so only the writing is timed.
  const auto issues = json::from_text<std::vector<models::Issue>>(page());
  for (auto _ : state) {
    auto text = json::to_pretty(issues);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_WritePretty);

// Mean wall time over 50 runs, used by main for the ratio that the registered benchmarks do not
// give: 0.1 s in all means 2 ms per run.
template <typename F>
double seconds_per_run(F run) {
  using clock = std::chrono::steady_clock;
  constexpr int k_runs = 50;
  // An untimed run first, so one-time costs such as building the page, when no benchmark has done
  // so yet, stay out of the mean.
  run();
  const auto start = clock::now();
  for (int k = 0; k < k_runs; ++k) {
    run();
  }
  return std::chrono::duration<double>(clock::now() - start).count() / k_runs;
}

}  // namespace

int main(int argc, char** argv) {
  // Takes the library's own flags out of argc and argv, so it must run before the benchmarks for a
  // filter to apply.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Measured again here, one after the other with the same method, so the two means can be
  // divided: 3 ms typed over 2 ms plain is a ratio of 1.50.
  const double typed = seconds_per_run([] {
    auto issues = json::from_text<std::vector<models::Issue>>(page());
    benchmark::DoNotOptimize(issues);
  });
  const double plain = seconds_per_run([] {
    auto value = nlohmann::json::parse(page());
    benchmark::DoNotOptimize(value);
  });
  // The goal is only printed beside the ratio; the exit status is 0 whichever way it falls.
  std::printf(
      "page: %zu bytes; typed read %.3f ms, plain parse %.3f ms, ratio %.2f (goal <= 2.00)\n",
      page().size(), typed * 1e3, plain * 1e3, typed / plain);
  return 0;
}
