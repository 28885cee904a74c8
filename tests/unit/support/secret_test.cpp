#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <string_view>

#include <support/secret.hpp>

namespace {

using support::SecretString;

// A secret built in storage the test owns, so the bytes of the object itself
// (where short texts live) can be inspected after it is done with them. Only
// the inline text buffer is searched: the rest of the object holds a pointer
// and a length, whose bytes may spell any short text by chance.
struct Slot {
    alignas(SecretString) unsigned char bytes[sizeof(SecretString)]{};
    std::size_t text_offset = 0;

    SecretString& make(std::string text) {
        auto* secret = new (bytes) SecretString(std::move(text));
        const auto* data = reinterpret_cast<const unsigned char*>(secret->expose().data());
        // Every text of these tests is short enough to live inside the object.
        EXPECT_TRUE(data >= bytes && data < bytes + sizeof bytes);
        text_offset = static_cast<std::size_t>(data - bytes);
        return *secret;
    }
    SecretString& get() { return *std::launder(reinterpret_cast<SecretString*>(bytes)); }
    bool holds(std::string_view text) const {
        const std::string_view raw(reinterpret_cast<const char*>(bytes) + text_offset,
                                   sizeof bytes - text_offset);
        return raw.find(text) != std::string_view::npos;
    }
};

template <class T>
concept Streamable = requires(std::ostream& out, const T& value) { out << value; };

TEST(Secret, HasNoDisplayForm) {
    static_assert(!Streamable<SecretString>);
    static_assert(!fmt::is_formattable<SecretString>::value);
    EXPECT_EQ(SecretString("tok").expose(), "tok");
    EXPECT_TRUE(SecretString().empty());
}

TEST(Secret, WipeZeroesTheWholeBuffer) {
    std::string text(100, 's');
    text.resize(10);  // the tail of the buffer still holds the old bytes
    const char* buffer = text.data();
    const std::size_t capacity = text.capacity();
    support::wipe(text);
    EXPECT_TRUE(text.empty());
    ASSERT_EQ(text.data(), buffer);
    EXPECT_TRUE(std::all_of(buffer, buffer + capacity, [](char c) { return c == '\0'; }));
}

TEST(Secret, DestructionWipesTheText) {
    Slot slot;
    slot.make("short1");
    ASSERT_TRUE(slot.holds("short1"));
    slot.get().~SecretString();
    EXPECT_FALSE(slot.holds("short1"));
}

TEST(Secret, ReplacementWipesThePreviousText) {
    Slot slot;
    SecretString& secret = slot.make("oldsecret");
    secret.assign("new");
    EXPECT_EQ(secret.expose(), "new");
    EXPECT_FALSE(slot.holds("secret"));
    secret = SecretString("x");
    EXPECT_FALSE(slot.holds("new"));
    secret.clear();
    EXPECT_TRUE(secret.empty());
    EXPECT_FALSE(slot.holds("x"));
    secret.~SecretString();
}

TEST(Secret, MovingOutWipesTheSource) {
    Slot slot;
    SecretString& source = slot.make("moved1");
    const SecretString target(std::move(source));
    EXPECT_EQ(target.expose(), "moved1");
    EXPECT_FALSE(slot.holds("moved1"));

    SecretString& again = slot.get();
    again.assign("moved2");
    SecretString assigned;
    assigned = std::move(again);
    EXPECT_EQ(assigned.expose(), "moved2");
    EXPECT_FALSE(slot.holds("moved2"));
    slot.get().~SecretString();
}

TEST(Secret, TakingTextOverWipesTheArgument) {
    std::string text = "given1";
    const char* buffer = text.data();
    const SecretString secret(std::move(text));
    EXPECT_EQ(secret.expose(), "given1");
    // The moved-from string's inline buffer no longer holds the token.
    EXPECT_EQ(std::string_view(buffer, 6).find("given1"), std::string_view::npos);
}

TEST(Secret, CopiesAreIndependent) {
    SecretString a("aaa");
    SecretString b(a);
    a.assign("changed");
    EXPECT_EQ(b.expose(), "aaa");
    b = a;
    EXPECT_EQ(b.expose(), "changed");
}

}  // namespace
