#pragma once
// One visitor out of several lambdas, for std::visit over the command variants.

namespace tix {

template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

}  // namespace tix
