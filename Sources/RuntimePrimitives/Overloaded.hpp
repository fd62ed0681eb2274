// A visitor made of several lambdas, one per alternative: std::visit(Overloaded{[](const A&) {...}, ...}, v).
#pragma once

namespace orvella {

template <typename... Visitors> struct Overloaded : Visitors... { using Visitors::operator()...; };
template <typename... Visitors> Overloaded(Visitors...) -> Overloaded<Visitors...>;

} // namespace orvella
