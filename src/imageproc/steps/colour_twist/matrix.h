// Dense matrices of doubles and their product. The functions are told the sizes, and trust them.
#pragma once

#include <cstddef>
#include <vector>

namespace qx::Matrix {

// Some or all of a matrix: view[row][column].
template <typename Value>
struct BasicView {
  Value* data;
  std::ptrdiff_t stride;

  Value* operator[](int row) const { return data + row * stride; }
  // The part that starts at this element.
  BasicView From(int row, int column) const { return {(*this)[row] + column, stride}; }
  operator BasicView<const Value>() const { return {data, stride}; }
};
using View = BasicView<double>;
using ConstView = BasicView<const double>;

// Owns its elements, which start as 0.
class Storage {
 public:
  Storage(int rows, int columns)
      : values_(static_cast<std::size_t>(rows) * columns), columns_(columns) {}

  double* operator[](int row) { return View(*this)[row]; }
  const double* operator[](int row) const { return ConstView(*this)[row]; }
  operator View() { return {values_.data(), columns_}; }
  operator ConstView() const { return {values_.data(), columns_}; }

 private:
  std::vector<double> values_;
  int columns_;
};

struct Range {
  int begin;
  int end;
};

void Add(View result, int rows, int columns, ConstView x, ConstView y);
void Subtract(View result, int rows, int columns, ConstView x, ConstView y);

// Adds the terms `inner` of a x b to those rows and columns of c, one after the other.
void MultiplyNaive(Range rows, Range columns, Range inner, ConstView a, ConstView b, View c);

// c, which must be 0, becomes a x b. Small products take the plain loop.
void MultiplyStrassen(int rows, int columns, int inner, ConstView a, ConstView b, View c);

}  // namespace qx::Matrix
