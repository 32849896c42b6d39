#pragma once
// Text that must not linger in memory: its bytes are overwritten with zeros when the holder is
// destroyed, assigned over, cleared or moved from. Moves hand the buffer over, so no copy is
// left behind.

#include <cstddef>
#include <string>
#include <string_view>

namespace common {

class SecretString {
 public:
  SecretString() = default;
  explicit SecretString(std::string_view text);
  SecretString(const SecretString& other);
  SecretString(SecretString&& other) noexcept;
  SecretString& operator=(const SecretString& other);
  SecretString& operator=(SecretString&& other) noexcept;
  ~SecretString();

  // Wipes the previous text before taking the new one.
  void assign(std::string_view text);
  void clear() noexcept;

  std::string_view expose() const noexcept { return {m_data, m_size}; }
  bool empty() const noexcept { return m_size == 0; }
  std::size_t size() const noexcept { return m_size; }

  friend bool operator==(const SecretString& a, const SecretString& b) noexcept {
    return a.expose() == b.expose();
  }

 private:
  char* m_data = nullptr;
  std::size_t m_size = 0;
};

// Overwrites a string's whole buffer (its capacity, not just its size) with zeros.
void wipe(std::string& text) noexcept;

}  // namespace common
