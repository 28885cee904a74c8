#pragma once

namespace support {

// A visitor made of lambdas, one per alternative of a std::variant:
// `std::visit(support::Overloaded{[](const A&) {...}, [](const B&) {...}}, value)`.
template <class... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

}  // namespace support
