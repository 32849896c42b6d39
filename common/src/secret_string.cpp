#include <common/secret_string.hpp>

#include <cstring>

#include <sodium.h>

namespace common {

namespace {

char* copy_bytes(std::string_view text) {
  if (text.empty()) {
    return nullptr;
  }
  auto* data = new char[text.size()];
  std::memcpy(data, text.data(), text.size());
  return data;
}

}  // namespace

SecretString::SecretString(std::string_view text) : m_data(copy_bytes(text)), m_size(text.size()) {}

SecretString::SecretString(const SecretString& other) : SecretString(other.expose()) {}

SecretString::SecretString(SecretString&& other) noexcept
    : m_data(other.m_data), m_size(other.m_size) {
  other.m_data = nullptr;
  other.m_size = 0;
}

SecretString& SecretString::operator=(const SecretString& other) {
  if (this != &other) {
    assign(other.expose());
  }
  return *this;
}

SecretString& SecretString::operator=(SecretString&& other) noexcept {
  if (this != &other) {
    clear();
    m_data = other.m_data;
    m_size = other.m_size;
    other.m_data = nullptr;
    other.m_size = 0;
  }
  return *this;
}

SecretString::~SecretString() {
  clear();
}

void SecretString::assign(std::string_view text) {
  // Copy first: `text` may point into our own buffer.
  char* fresh = copy_bytes(text);
  clear();
  m_data = fresh;
  m_size = text.size();
}

void SecretString::clear() noexcept {
  if (m_data != nullptr) {
    sodium_memzero(m_data, m_size);
    delete[] m_data;
  }
  m_data = nullptr;
  m_size = 0;
}

void wipe(std::string& text) noexcept {
  // data() is backed by capacity() + 1 bytes, the short-string buffer included.
  sodium_memzero(text.data(), text.capacity());
  text.clear();
}

}  // namespace common
