#pragma once
// The REST client: the single way the system talks to a YouTrack instance.
// Synchronous and safe to share between threads; read-only after construction.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <common/cancellation.hpp>
#include <common/error.hpp>
#include <nlohmann/json.hpp>
#include <youtrack_client/json/read.hpp>

namespace youtrack_client::client {

enum class ClientErrorKind { Status, Decode, Transport };

// The error of one exchange. Display texts: "HTTP {status} from {url}: {body}",
// "decode response from {url}: {source}", "transport error to {url}: {source}".
// Decode and Transport carry `source` as their cause in the chain.
class ClientError : public common::Error {
 public:
  static ClientError status_error(std::uint16_t status, std::string url, std::string body);
  static ClientError decode(std::string url, std::string source);
  static ClientError transport(std::string url, std::string source);

  ClientErrorKind kind() const { return m_kind; }
  std::uint16_t status() const { return m_status; }  // 0 unless kind() == Status
  const std::string& url() const { return m_url; }
  const std::string& body() const { return m_body; }
  const std::string& source() const { return m_source; }

 private:
  ClientError(ClientErrorKind kind, std::string display, std::vector<std::string> causes);
  ClientErrorKind m_kind;
  std::uint16_t m_status = 0;
  std::string m_url;
  std::string m_body;
  std::string m_source;
};

using common::CancellationScope;
using common::CancellationToken;

// One HTTP exchange as the client asks for it; the exchanger follows redirects itself.
struct Request {
  std::string method = "GET";  // "GET", "POST" or "DELETE"
  std::string url;
  std::string accept;
  std::optional<std::string> body;  // POST only
  std::string content_type;         // of the body
  bool with_token = true;           // send the bearer token the exchanger holds
  const CancellationToken* cancel = nullptr;
};

struct Outcome {
  bool answered = false;  // a final status line arrived
  bool cancelled = false;
  unsigned status = 0;
  bool body_complete = false;
  bool body_over_limit = false;  // the body was cut off at the size cap: never retried
  std::string body;
  std::optional<std::string> content_type;  // raw value, first Content-Type header
  std::string error;  // the HTTP layer's message when !answered or !body_complete
};

// The seam below the client: libcurl in the program, a script in tests that need no socket.
// Called from several threads at once; failures are reported in the Outcome, never thrown.
class Exchanger {
 public:
  virtual ~Exchanger() = default;
  virtual Outcome exchange(const Request& request) = 0;
};

struct DownloadedFile {
  std::string url;
  std::string bytes;
  std::optional<std::string> content_type;
};

struct Body {
  std::string bytes;
  std::optional<std::string> content_type;
};

// The one part of an upload: named "file", with a file name and no Content-Type of its own.
struct MultipartFile {
  std::string file_name;
  std::string bytes;
};

class Client {
 public:
  // Over libcurl, which holds the token (wiped when the last copy goes).
  Client(std::string_view base_url, std::string_view token);
  Client(std::string_view base_url, std::shared_ptr<Exchanger> exchanger);
  ~Client();
  Client(const Client&);
  Client& operator=(const Client&);
  Client(Client&&) noexcept;
  Client& operator=(Client&&) noexcept;

  const std::string& base_url() const { return m_base_url; }

  template <typename T>
  T get_json(std::string_view path) const {
    auto url = m_base_url + std::string(path);
    auto body = get_with_retry(url, "application/json");
    return decode<T>(url, body.bytes);
  }
  template <typename T>
  T post_json(std::string_view path, const nlohmann::ordered_json& body) const {
    auto url = m_base_url + std::string(path);
    return decode<T>(url, post_raw(url, body));
  }
  void post_ignore(std::string_view path, const nlohmann::ordered_json& body) const;
  void delete_ignore(std::string_view path) const;
  template <typename T>
  T post_multipart_json(std::string_view path, const MultipartFile& file) const {
    auto url = m_base_url + std::string(path);
    return decode<T>(url, post_multipart_raw(url, file));
  }
  DownloadedFile download(std::string_view url) const;
  Body get_with_retry(const std::string& url, std::string_view accept) const;

  // The answer of a request to `url` read as T; Decode names the URL when it is not one.
  template <typename T>
  static T decode(const std::string& url, std::string_view bytes) {
    try {
      return json::from_text<T>(bytes);
    } catch (const json::ReadError& e) {
      throw ClientError::decode(url, e.what());
    }
  }

 private:
  std::string post_raw(const std::string& url, const nlohmann::ordered_json& body) const;
  std::string post_multipart_raw(const std::string& url, const MultipartFile& file) const;
  std::string send_once(const std::string& url, const char* method, std::optional<std::string> body,
                        std::string content_type) const;
  Body get_with_retry(const std::string& url, std::string_view accept, bool with_token) const;

  std::string m_base_url;
  std::shared_ptr<Exchanger> m_exchanger;  // shared by copies of this client
};

// Turns a resource URL as YouTrack returned it into an absolute URL; sends nothing.
std::string resolve_youtrack_url(std::string_view base_url, std::string_view raw_url);

}  // namespace youtrack_client::client
