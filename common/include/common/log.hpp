#pragma once
// Structured logging: events with a target, a level, a message and typed fields; spans whose
// fields may be filled later; a filter by target prefix and level; text or JSON lines on stderr.
// Safe from any thread. Nothing is written until install() has run.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace common::log {

enum class Level : std::uint8_t { Trace = 0, Debug = 1, Info = 2, Warn = 3, Error = 4 };

// "TRACE", "DEBUG", "INFO", "WARN", "ERROR".
std::string_view level_name(Level level);

using Value = std::variant<bool, std::int64_t, std::uint64_t, double, std::string>;

struct Field {
  std::string key;
  Value value;

  Field(std::string k, Value v) : key(std::move(k)), value(std::move(v)) {}
  Field(std::string k, const char* v) : key(std::move(k)), value(std::string(v)) {}
  Field(std::string k, std::string_view v) : key(std::move(k)), value(std::string(v)) {}
  Field(std::string k, int v) : key(std::move(k)), value(static_cast<std::int64_t>(v)) {}
  Field(std::string k, long v) : key(std::move(k)), value(static_cast<std::int64_t>(v)) {}
  Field(std::string k, long long v) : key(std::move(k)), value(static_cast<std::int64_t>(v)) {}
  Field(std::string k, unsigned v) : key(std::move(k)), value(static_cast<std::uint64_t>(v)) {}
  Field(std::string k, unsigned long v) : key(std::move(k)), value(static_cast<std::uint64_t>(v)) {}
  Field(std::string k, unsigned long long v)
      : key(std::move(k)), value(static_cast<std::uint64_t>(v)) {}
};
using Fields = std::vector<Field>;

// A directive list: the most specific matching target directive decides, else the default.
// A target directive "a::b" applies to target "a::b" and every target below it ("a::b::c").
class Filter {
 public:
  // Comma-separated "level" and "target=level" directives (levels: trace, debug, info, warn,
  // error, off; any case). Empty text gives a filter that enables nothing. nullopt if malformed.
  static std::optional<Filter> parse(std::string_view text);

  Filter() = default;
  Filter& set_default(Level level);
  Filter& add(std::string target, Level level);

  bool enabled(std::string_view target, Level level) const;

 private:
  struct Directive {
    std::string target;
    std::optional<Level> level;  // nullopt: off
  };
  std::optional<Level> m_default;  // nullopt: nothing enabled by default
  std::vector<Directive> m_directives;
};

enum class Format { Text, Json };

struct Settings {
  Filter filter;
  Format format = Format::Text;
  bool color = false;
  // Where finished lines go (each call gets one line with its "\n"); stderr when empty.
  std::function<void(std::string_view)> writer;
};

// Installs the process-wide logger. Throws common::Error if one is already installed.
void install(Settings settings);
// Test support: replaces (or removes, with nullopt) the installed logger.
void reinstall_for_tests(std::optional<Settings> settings);

bool enabled(std::string_view target, Level level);
void emit(std::string_view target, Level level, std::string_view message, Fields fields = {});

inline void trace(std::string_view t, std::string_view m, Fields f = {}) {
  emit(t, Level::Trace, m, std::move(f));
}
inline void debug(std::string_view t, std::string_view m, Fields f = {}) {
  emit(t, Level::Debug, m, std::move(f));
}
inline void info(std::string_view t, std::string_view m, Fields f = {}) {
  emit(t, Level::Info, m, std::move(f));
}
inline void warn(std::string_view t, std::string_view m, Fields f = {}) {
  emit(t, Level::Warn, m, std::move(f));
}
inline void error(std::string_view t, std::string_view m, Fields f = {}) {
  emit(t, Level::Error, m, std::move(f));
}

// A named context for the events inside it. Copies share one record, so a field recorded
// later (record()) shows in every event emitted afterwards, from any thread that entered it.
class Span {
 public:
  Span() = default;  // a disabled span
  Span(std::string_view target, Level level, std::string name, Fields fields = {});

  void record(std::string key, Value value) const;
  bool is_enabled() const { return static_cast<bool>(m_data); }

  // Makes the span current on this thread until the guard is destroyed.
  class Entered {
   public:
    explicit Entered(const Span& span);
    ~Entered();
    Entered(const Entered&) = delete;
    Entered& operator=(const Entered&) = delete;

   private:
    bool m_pushed = false;
  };
  [[nodiscard]] Entered enter() const { return Entered(*this); }

  struct Data;

 private:
  std::shared_ptr<Data> m_data;
};

// Line formatting, exposed so the exact forms can be tested with a fixed time stamp.
struct SpanView {
  std::string name;
  Fields fields;
};
std::string format_text_line(std::string_view timestamp, Level level,
                             const std::vector<SpanView>& spans, std::string_view message,
                             const Fields& fields, bool color);
std::string format_json_line(std::string_view timestamp, Level level,
                             const std::vector<SpanView>& spans, std::string_view message,
                             const Fields& fields);
// UTC now as RFC 3339 with microseconds, e.g. "2026-12-26T05:26:00.123456Z".
std::string now_rfc3339_micros();

}  // namespace common::log
