#pragma once

#include <string>
#include <string_view>

namespace support {

// Overwrite every byte of `text`'s buffer (its spare capacity included) with
// zeros, then make it empty. The buffer itself is kept.
void wipe(std::string& text);

// Text that must not linger in memory, such as an API token. Its bytes are
// wiped when it is destroyed, replaced, copied over or moved from. It has no
// stream or fmt formatting on purpose: the text is read only through
// `expose()`, so every use of it can be found.
class SecretString {
  public:
    SecretString() = default;
    // Take `text` over; the argument's own buffer is wiped.
    explicit SecretString(std::string text);
    SecretString(const SecretString& other);
    SecretString(SecretString&& other) noexcept;
    SecretString& operator=(const SecretString& other);
    SecretString& operator=(SecretString&& other) noexcept;
    ~SecretString();

    // Replace the text, wiping the previous one first.
    void assign(std::string text);
    // Wipe the text, leaving the secret empty.
    void clear();

    // The secret text itself.
    const std::string& expose() const { return text_; }
    bool empty() const { return text_.empty(); }

  private:
    std::string text_;
};

}  // namespace support
