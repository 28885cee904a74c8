#include <support/secret.hpp>

#include <support/platform/wipe.hpp>
#include <utility>

namespace support {

void wipe(std::string& text) {
    // Growing to the capacity never reallocates and makes the whole buffer
    // addressable, so bytes left behind by an earlier, longer text go too.
    text.resize(text.capacity());
    platform::secure_zero(text.data(), text.size());
    text.clear();
}

SecretString::SecretString(std::string text) { assign(std::move(text)); }

SecretString::SecretString(const SecretString& other) : text_(other.text_) {}

SecretString::SecretString(SecretString&& other) noexcept : text_(std::move(other.text_)) {
    // A short text is copied out of the other object's inline buffer, not
    // stolen, so that buffer still holds it.
    wipe(other.text_);
}

SecretString& SecretString::operator=(const SecretString& other) {
    if (this != &other) {
        wipe(text_);
        text_ = other.text_;
    }
    return *this;
}

SecretString& SecretString::operator=(SecretString&& other) noexcept {
    if (this != &other) {
        wipe(text_);
        text_ = std::move(other.text_);
        wipe(other.text_);
    }
    return *this;
}

SecretString::~SecretString() { wipe(text_); }

void SecretString::assign(std::string text) {
    wipe(text_);
    text_ = std::move(text);
    wipe(text);
}

void SecretString::clear() { wipe(text_); }

}  // namespace support
