#pragma once
// The failure of a JSON read.

#include <cstddef>
#include <stdexcept>
#include <string>

namespace youtrack_client::json {

// what() is the reader's message, followed by " at line L column C" when the read was from
// text (e.g. "missing field `id` at line 1 column 9").
class ReadError : public std::runtime_error {
 public:
  explicit ReadError(std::string message)
      : std::runtime_error(message), m_message(std::move(message)) {}
  ReadError(std::string message, std::size_t line, std::size_t column)
      : std::runtime_error(message + " at line " + std::to_string(line) + " column " +
                           std::to_string(column)),
        m_message(std::move(message)),
        m_line(line),
        m_column(column) {}

  // The message without the position.
  const std::string& message() const { return m_message; }
  bool has_position() const { return m_line != 0; }
  std::size_t line() const { return m_line; }  // 0 when no position
  std::size_t column() const { return m_column; }

 private:
  std::string m_message;
  std::size_t m_line = 0;
  std::size_t m_column = 0;
};

}  // namespace youtrack_client::json
