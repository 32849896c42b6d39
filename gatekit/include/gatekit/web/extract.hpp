#pragma once
// Request readers: URL-encoded forms and query strings and JSON bodies read into records, each
// refusing a request it cannot read with a status and a plain-text reason before the handler
// runs. A record names its fields once:
//
//     struct LoginForm {
//       std::string email;
//       std::string password;
//       static constexpr auto fields() {
//         return std::tuple{web::field("email", &LoginForm::email),
//                           web::field("password", &LoginForm::password)};
//       }
//     };
//
// Field kinds: std::string and std::int64_t (required), std::optional of either (absent, or
// null in JSON, reads as nothing); in JSON also bool, std::vector<std::string> (absent reads
// as empty) and std::optional of those. A field given twice is refused; unknown names are
// ignored.
//
// A handler takes its readers as parameters and with_state() binds it to the state:
//
//     asio::awaitable<Response> login(std::shared_ptr<const AppState> state,
//                                     const Request& request, Form<LoginForm> form);
//     router.post("/login", with_state(state, accounts::login));

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <common/error.hpp>
#include <gatekit/web/http.hpp>

namespace gatekit::web {

// A request refused before its handler: the status and the plain-text body.
class Rejection : public std::exception {
 public:
  Rejection(http::status status, std::string text) : m_status(status), m_text(std::move(text)) {}
  const char* what() const noexcept override { return m_text.c_str(); }
  http::status status() const noexcept { return m_status; }
  Response response() const { return text_response(m_status, m_text); }

 private:
  http::status m_status;
  std::string m_text;
};

template <typename T, typename M>
struct FieldDef {
  std::string_view name;
  M T::*member;
};

template <typename T, typename M>
constexpr FieldDef<T, M> field(std::string_view name, M T::*member) {
  return {name, member};
}

// The name/value pairs of an application/x-www-form-urlencoded text, in order: "+" is a space,
// %XX an escaped byte, and the result must be UTF-8. Throws common::Error with the reason.
std::vector<std::pair<std::string, std::string>> parse_urlencoded(std::string_view text);

namespace detail {

template <typename M>
struct IsOptional : std::false_type {};
template <typename M>
struct IsOptional<std::optional<M>> : std::true_type {};

template <typename M>
struct Unwrapped {
  using type = M;
};
template <typename M>
struct Unwrapped<std::optional<M>> {
  using type = M;
};

std::int64_t parse_integer(std::string_view field, std::string_view text);

template <typename F>
void for_each_field(F&& f, const auto& fields) {
  std::size_t index = 0;
  std::apply([&](const auto&... def) { (f(def, index++), ...); }, fields);
}

// The record from URL-encoded pairs; throws common::Error with the reason.
template <typename T>
T read_pairs(const std::vector<std::pair<std::string, std::string>>& pairs) {
  constexpr auto fields = T::fields();
  constexpr std::size_t count = std::tuple_size_v<std::remove_cvref_t<decltype(fields)>>;
  T out{};
  std::array<bool, count> seen{};
  // Plain references, not a structured binding: clang before 16 cannot capture bindings.
  for (const auto& pair : pairs) {
    const std::string& name = pair.first;
    const std::string& value = pair.second;
    for_each_field(
        [&](const auto& def, std::size_t index) {
          if (def.name != name) {
            return;
          }
          if (seen[index]) {
            common::fail("duplicate field `{}`", def.name);
          }
          seen[index] = true;
          using M = std::remove_cvref_t<decltype(out.*(def.member))>;
          using V = typename Unwrapped<M>::type;
          if constexpr (std::is_same_v<V, std::string>) {
            out.*(def.member) = value;
          } else {
            static_assert(std::is_same_v<V, std::int64_t>, "form fields are text or integers");
            out.*(def.member) = parse_integer(def.name, value);
          }
        },
        fields);
  }
  for_each_field(
      [&](const auto& def, std::size_t index) {
        using M = std::remove_cvref_t<decltype(out.*(def.member))>;
        if (!seen[index] && !IsOptional<M>::value) {
          common::fail("missing field `{}`", def.name);
        }
      },
      fields);
  return out;
}

// A JSON text and the first key given twice in its top-level object, if any. Throws
// nlohmann::json::parse_error for text that is not JSON.
struct ParsedJson {
  nlohmann::json value;
  std::optional<std::string> repeated_key;
};
ParsedJson parse_json(std::string_view text);

template <typename V>
V json_value(std::string_view field, const nlohmann::json& value) {
  if constexpr (std::is_same_v<V, std::string>) {
    if (!value.is_string()) {
      common::fail("field `{}`: expected a string", field);
    }
    return value.get<std::string>();
  } else if constexpr (std::is_same_v<V, bool>) {
    if (!value.is_boolean()) {
      common::fail("field `{}`: expected a boolean", field);
    }
    return value.get<bool>();
  } else if constexpr (std::is_same_v<V, std::int64_t>) {
    if (!value.is_number_integer()) {
      common::fail("field `{}`: expected an integer", field);
    }
    return value.get<std::int64_t>();
  } else {
    static_assert(std::is_same_v<V, std::vector<std::string>>, "unsupported JSON field kind");
    if (!value.is_array()) {
      common::fail("field `{}`: expected an array of strings", field);
    }
    std::vector<std::string> out;
    for (const auto& item : value) {
      if (!item.is_string()) {
        common::fail("field `{}`: expected an array of strings", field);
      }
      out.push_back(item.get<std::string>());
    }
    return out;
  }
}

// The record from a parsed JSON value; throws common::Error with the reason.
template <typename T>
T read_json_value(const nlohmann::json& json) {
  if (!json.is_object()) {
    common::fail("expected a JSON object");
  }
  T out{};
  for_each_field(
      [&](const auto& def, std::size_t) {
        using M = std::remove_cvref_t<decltype(out.*(def.member))>;
        using V = typename Unwrapped<M>::type;
        const auto found = json.find(def.name);
        if (found == json.end() || (IsOptional<M>::value && found->is_null())) {
          if constexpr (!IsOptional<M>::value && !std::is_same_v<M, std::vector<std::string>>) {
            common::fail("missing field `{}`", def.name);
          }
          return;
        }
        out.*(def.member) = json_value<V>(def.name, *found);
      },
      T::fields());
  return out;
}

// Whether the Content-Type's media type is the given one (or, for JSON, any "+json" type).
bool is_form_content(const Request& request);
bool is_json_content(const Request& request);

}  // namespace detail

inline constexpr std::string_view k_form_content_refusal =
    "Form requests must have `Content-Type: application/x-www-form-urlencoded`";
inline constexpr std::string_view k_json_content_refusal =
    "Expected request with `Content-Type: application/json`";

// The body as a URL-encoded form: 415 without that content type, 422 "Failed to deserialize
// form body: <reason>" when it does not read.
template <typename T>
T read_form(const Request& request) {
  if (!detail::is_form_content(request)) {
    throw Rejection(http::status::unsupported_media_type, std::string(k_form_content_refusal));
  }
  try {
    return detail::read_pairs<T>(parse_urlencoded(request.message.body()));
  } catch (const common::Error& e) {
    throw Rejection(http::status::unprocessable_entity,
                    "Failed to deserialize form body: " + e.message());
  }
}

// The query string: 400 "Failed to deserialize query string: <reason>" when it does not read.
template <typename T>
T read_query(const Request& request) {
  try {
    return detail::read_pairs<T>(parse_urlencoded(request.query().value_or("")));
  } catch (const common::Error& e) {
    throw Rejection(http::status::bad_request,
                    "Failed to deserialize query string: " + e.message());
  }
}

// The body as JSON: 415 without a JSON content type, 400 "Failed to parse the request body as
// JSON: <reason>" for text that is not JSON, 422 "Failed to deserialize the JSON body into the
// target type: <reason>" for JSON of the wrong shape or with a key given twice.
template <typename T>
T read_json(const Request& request) {
  if (!detail::is_json_content(request)) {
    throw Rejection(http::status::unsupported_media_type, std::string(k_json_content_refusal));
  }
  detail::ParsedJson parsed;
  try {
    parsed = detail::parse_json(request.message.body());
  } catch (const nlohmann::json::exception& e) {
    throw Rejection(http::status::bad_request,
                    std::string("Failed to parse the request body as JSON: ") + e.what());
  }
  try {
    if (parsed.repeated_key) {
      common::fail("duplicate field `{}`", *parsed.repeated_key);
    }
    return detail::read_json_value<T>(parsed.value);
  } catch (const common::Error& e) {
    throw Rejection(http::status::unprocessable_entity,
                    "Failed to deserialize the JSON body into the target type: " + e.message());
  }
}

// Handler parameters that read the request before the handler runs.
template <typename T>
struct Form {
  T value;
  static Form extract(const Request& request) { return {read_form<T>(request)}; }
};
template <typename T>
struct Query {
  T value;
  static Query extract(const Request& request) { return {read_query<T>(request)}; }
};
template <typename T>
struct Json {
  T value;
  static Json extract(const Request& request) { return {read_json<T>(request)}; }
};

namespace detail {

template <typename State, typename... Readers>
using BoundFn = boost::asio::awaitable<Response> (*)(std::shared_ptr<const State>, const Request&,
                                                     Readers...);

template <typename State, typename... Readers>
boost::asio::awaitable<Response> call_bound(BoundFn<State, Readers...> fn,
                                            std::shared_ptr<const State> state, Request request) {
  std::optional<std::tuple<Readers...>> read;
  std::optional<Response> refused;
  try {
    // Braces: the readers run left to right.
    read.emplace(std::tuple<Readers...>{Readers::extract(request)...});
  } catch (const Rejection& rejection) {
    refused = rejection.response();
  }
  if (refused) {
    co_return std::move(*refused);
  }
  co_return co_await std::apply(
      [&](Readers&... readers) { return fn(state, request, std::move(readers)...); }, *read);
}

}  // namespace detail

// `fn` as a handler: its readers run first (answering their refusal instead of calling it),
// then it is called with the state, the request and what they read.
template <typename State, typename... Readers>
Handler with_state(std::shared_ptr<const State> state, detail::BoundFn<State, Readers...> fn) {
  return [state = std::move(state), fn](Request request) {
    return detail::call_bound<State, Readers...>(fn, state, std::move(request));
  };
}

}  // namespace gatekit::web
