#include <common/error.hpp>
#include <common/log.hpp>
#include <common/text.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <shared_mutex>

#include <fmt/format.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

namespace common::log {

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Trace:
      return "TRACE";
    case Level::Debug:
      return "DEBUG";
    case Level::Info:
      return "INFO";
    case Level::Warn:
      return "WARN";
    case Level::Error:
      return "ERROR";
  }
  return "ERROR";
}

namespace {

using common::text::ascii_lower;

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
    s.remove_suffix(1);
  }
  return s;
}

// nullopt outer: not a level; inner nullopt: "off".
std::optional<std::optional<Level>> parse_level(std::string_view text) {
  auto l = ascii_lower(text);
  if (l == "trace") {
    return std::optional<Level>(Level::Trace);
  }
  if (l == "debug") {
    return std::optional<Level>(Level::Debug);
  }
  if (l == "info") {
    return std::optional<Level>(Level::Info);
  }
  if (l == "warn" || l == "warning") {
    return std::optional<Level>(Level::Warn);
  }
  if (l == "error") {
    return std::optional<Level>(Level::Error);
  }
  if (l == "off") {
    return std::optional<std::optional<Level>>(std::in_place);
  }
  return std::nullopt;
}

bool valid_target(std::string_view t) {
  if (t.empty()) {
    return false;
  }
  for (char c : t) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == ':' || c == '-' || c == '.';
    if (!ok) {
      return false;
    }
  }
  return true;
}

bool target_matches(std::string_view directive, std::string_view target) {
  if (target.size() < directive.size() || target.substr(0, directive.size()) != directive) {
    return false;
  }
  return target.size() == directive.size() || target.substr(directive.size(), 2) == "::";
}

}  // namespace

std::optional<Filter> Filter::parse(std::string_view text) {
  Filter f;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto comma = text.find(',', start);
    auto part = trim(text.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (!part.empty()) {
      auto eq = part.find('=');
      if (eq == std::string_view::npos) {
        if (auto lvl = parse_level(part)) {
          f.m_default = *lvl;
          if (!*lvl) {
            f.m_default.reset();
          }
        } else if (valid_target(part)) {
          f.m_directives.push_back({std::string(part), Level::Trace});
        } else {
          return std::nullopt;
        }
      } else {
        auto target = trim(part.substr(0, eq));
        auto lvl = parse_level(trim(part.substr(eq + 1)));
        if (!lvl || !valid_target(target)) {
          return std::nullopt;
        }
        f.m_directives.push_back({std::string(target), *lvl});
      }
    }
    if (comma == std::string_view::npos) {
      break;
    }
    start = comma + 1;
  }
  return f;
}

Filter& Filter::set_default(Level level) {
  m_default = level;
  return *this;
}

Filter& Filter::add(std::string target, Level level) {
  m_directives.push_back({std::move(target), level});
  return *this;
}

bool Filter::enabled(std::string_view target, Level level) const {
  const Directive* best = nullptr;
  for (const auto& d : m_directives) {
    if (target_matches(d.target, target) && (!best || d.target.size() >= best->target.size())) {
      best = &d;
    }
  }
  std::optional<Level> threshold = best ? best->level : m_default;
  return threshold && level >= *threshold;
}

// ---- spans ----

struct Span::Data {
  std::string name;
  mutable std::mutex mutex;
  Fields fields;
};

namespace {

thread_local std::vector<std::shared_ptr<Span::Data>> t_span_stack;

struct Logger {
  Settings settings;
};

std::shared_mutex g_mutex;
std::shared_ptr<const Logger> g_logger;
std::mutex g_write_mutex;

std::shared_ptr<const Logger> current_logger() {
  std::shared_lock lock(g_mutex);
  return g_logger;
}

void write_line(const Logger& logger, const std::string& line) {
  if (logger.settings.writer) {
    logger.settings.writer(line);
    return;
  }
  std::lock_guard lock(g_write_mutex);
  std::size_t done = 0;
  while (done < line.size()) {
    auto n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (n <= 0) {
      return;
    }
    done += static_cast<std::size_t>(n);
  }
}

void set_field(Fields& fields, std::string key, Value value) {
  for (auto& f : fields) {
    if (f.key == key) {
      f.value = std::move(value);
      return;
    }
  }
  fields.emplace_back(std::move(key), std::move(value));
}

nlohmann::ordered_json to_json(const Value& v) {
  return std::visit([](const auto& x) { return nlohmann::ordered_json(x); }, v);
}

std::string json_dump(const nlohmann::ordered_json& j) {
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string text_value(const Value& v) {
  if (auto* s = std::get_if<std::string>(&v)) {
    return *s;
  }
  if (auto* b = std::get_if<bool>(&v)) {
    return *b ? "true" : "false";
  }
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool>) {
          return {};
        } else {
          return fmt::format("{}", x);
        }
      },
      v);
}

constexpr std::string_view k_reset = "\x1b[0m";

std::string_view level_color(Level level) {
  switch (level) {
    case Level::Trace:
      return "\x1b[35m";
    case Level::Debug:
      return "\x1b[34m";
    case Level::Info:
      return "\x1b[32m";
    case Level::Warn:
      return "\x1b[33m";
    case Level::Error:
      return "\x1b[31m";
  }
  return "";
}

void append_fields_text(std::string& out, const Fields& fields, bool color, bool leading_space) {
  bool first = !leading_space;
  for (const auto& f : fields) {
    if (!first) {
      out += ' ';
    }
    first = false;
    if (color) {
      out += fmt::format("\x1b[3m{}\x1b[0m\x1b[2m=\x1b[0m{}", f.key, text_value(f.value));
    } else {
      out += f.key;
      out += '=';
      out += text_value(f.value);
    }
  }
}

}  // namespace

Span::Span(std::string_view target, Level level, std::string name, Fields fields) {
  if (!log::enabled(target, level)) {
    return;
  }
  m_data = std::make_shared<Data>();
  m_data->name = std::move(name);
  m_data->fields = std::move(fields);
}

void Span::record(std::string key, Value value) const {
  if (!m_data) {
    return;
  }
  std::lock_guard lock(m_data->mutex);
  set_field(m_data->fields, std::move(key), std::move(value));
}

Span::Entered::Entered(const Span& span) {
  if (span.m_data) {
    t_span_stack.push_back(span.m_data);
    m_pushed = true;
  }
}

Span::Entered::~Entered() {
  if (m_pushed && !t_span_stack.empty()) {
    t_span_stack.pop_back();
  }
}

// ---- logger ----

void install(Settings settings) {
  std::unique_lock lock(g_mutex);
  if (g_logger) {
    throw Error(
        "Unable to install global subscriber: a global default trace dispatcher has already been "
        "set");
  }
  g_logger = std::make_shared<const Logger>(Logger{std::move(settings)});
}

void reinstall_for_tests(std::optional<Settings> settings) {
  std::unique_lock lock(g_mutex);
  if (settings) {
    g_logger = std::make_shared<const Logger>(Logger{std::move(*settings)});
  } else {
    g_logger.reset();
  }
}

bool enabled(std::string_view target, Level level) {
  auto logger = current_logger();
  return logger && logger->settings.filter.enabled(target, level);
}

void emit(std::string_view target, Level level, std::string_view message, Fields fields) {
  auto logger = current_logger();
  if (!logger || !logger->settings.filter.enabled(target, level)) {
    return;
  }
  std::vector<SpanView> spans;
  spans.reserve(t_span_stack.size());
  for (const auto& d : t_span_stack) {
    std::lock_guard lock(d->mutex);
    spans.push_back({d->name, d->fields});
  }
  auto ts = now_rfc3339_micros();
  auto line = logger->settings.format == Format::Json
                  ? format_json_line(ts, level, spans, message, fields)
                  : format_text_line(ts, level, spans, message, fields, logger->settings.color);
  write_line(*logger, line);
}

std::string format_text_line(std::string_view timestamp, Level level,
                             const std::vector<SpanView>& spans, std::string_view message,
                             const Fields& fields, bool color) {
  std::string out;
  if (color) {
    out += fmt::format("\x1b[2m{}\x1b[0m {}{:>5}{} ", timestamp, level_color(level),
                       level_name(level), k_reset);
  } else {
    out += fmt::format("{} {:>5} ", timestamp, level_name(level));
  }
  for (const auto& s : spans) {
    out += color ? fmt::format("\x1b[1m{}\x1b[0m", s.name) : s.name;
    if (!s.fields.empty()) {
      out += color ? "\x1b[1m{\x1b[0m" : "{";
      append_fields_text(out, s.fields, color, false);
      out += color ? "\x1b[1m}\x1b[0m" : "}";
    }
    out += color ? "\x1b[2m:\x1b[0m " : ": ";
  }
  out += message;
  append_fields_text(out, fields, color, !message.empty());
  out += '\n';
  return out;
}

std::string format_json_line(std::string_view timestamp, Level level,
                             const std::vector<SpanView>& spans, std::string_view message,
                             const Fields& fields) {
  nlohmann::ordered_json j;
  j["timestamp"] = timestamp;
  j["level"] = level_name(level);
  nlohmann::ordered_json f = nlohmann::ordered_json::object();
  f["message"] = message;
  for (const auto& field : fields) {
    f[field.key] = to_json(field.value);
  }
  j["fields"] = std::move(f);
  if (!spans.empty()) {
    auto span_json = [](const SpanView& s) {
      nlohmann::ordered_json o = nlohmann::ordered_json::object();
      for (const auto& field : s.fields) {
        o[field.key] = to_json(field.value);
      }
      o["name"] = s.name;
      return o;
    };
    j["span"] = span_json(spans.back());
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& s : spans) {
      list.push_back(span_json(s));
    }
    j["spans"] = std::move(list);
  }
  auto out = json_dump(j);
  out += '\n';
  return out;
}

std::string now_rfc3339_micros() {
  using namespace std::chrono;
  auto now = time_point_cast<microseconds>(system_clock::now());
  auto days = floor<std::chrono::days>(now);
  year_month_day ymd{days};
  hh_mm_ss<microseconds> tod{now - days};
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:06}Z", static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                     tod.hours().count(), tod.minutes().count(), tod.seconds().count(),
                     tod.subseconds().count());
}

}  // namespace common::log
