#pragma once
// One visitor out of several lambdas: the one way std::visit is written over a variant.
//
//   std::visit(common::Overloaded{[](const A& a) { ... }, [](const B& b) { ... }}, v);

namespace common {

template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

}  // namespace common
