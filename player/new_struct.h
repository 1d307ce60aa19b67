#pragma once
// A plain value of three whole numbers, comparable, hashable and convertible to and from a
// tuple. The game keeps it for its tools; nothing in play uses it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <tuple>

namespace cc {

struct NewStruct {
  int32_t Item1 = 0;
  int32_t Item2 = 0;
  int32_t Item3 = 0;

  NewStruct() = default;
  NewStruct(int32_t item1, int32_t item2, int32_t item3) : Item1(item1), Item2(item2), Item3(item3) {}
  NewStruct(const std::tuple<int32_t, int32_t, int32_t>& value)  // NOLINT: converts implicitly, as a tuple would
      : Item1(std::get<0>(value)), Item2(std::get<1>(value)), Item3(std::get<2>(value)) {}

  operator std::tuple<int32_t, int32_t, int32_t>() const { return {Item1, Item2, Item3}; }
  bool operator==(const NewStruct&) const = default;

  // Deconstruction into three numbers.
  void Deconstruct(int32_t& item1, int32_t& item2, int32_t& item3) const {
    item1 = Item1;
    item2 = Item2;
    item3 = Item3;
  }
  // Folds the three numbers so that values differing in any one of them (or in their order)
  // land apart.
  size_t GetHashCode() const {
    size_t h = std::hash<int32_t>{}(Item1);
    h = h * 31 + std::hash<int32_t>{}(Item2);
    h = h * 31 + std::hash<int32_t>{}(Item3);
    return h;
  }
};

// Structured bindings: auto [a, b, c] = value;
template <size_t I>
int32_t get(const NewStruct& value) {
  if constexpr (I == 0) return value.Item1;
  else if constexpr (I == 1) return value.Item2;
  else return value.Item3;
}

}  // namespace cc

template <>
struct std::hash<cc::NewStruct> {
  size_t operator()(const cc::NewStruct& value) const { return value.GetHashCode(); }
};
template <>
struct std::tuple_size<cc::NewStruct> : std::integral_constant<size_t, 3> {};
template <size_t I>
struct std::tuple_element<I, cc::NewStruct> {
  using type = int32_t;
};
