/*
 * Multiplies dense matrices, choosing by size between a plain triple loop and Strassen's
 * recursion, which saves multiplications on large blocks. MultiplyStrassen decides,
 * MultiplyQuadrants handles the halves through seven smaller products that come back to
 * MultiplyStrassen, and MultiplyNaive ends the recursion and adds what odd sizes leave over.
 * Blocks are split through views without copying; only the sums and products in between get
 * storage of their own.
 */
#include "imageproc/steps/colour_twist/matrix.h"

#include <array>
#include <cstdint>
#include <functional>

namespace qx::Matrix {
namespace {

// Compared with rows x columns x inner: 8 x 8 x 8 gives 512 and takes the plain loop, while 16 x
// 16 x 16 gives 4096 and is split once, into products of 512.
constexpr std::int64_t kStrassenThreshold = 1024;  // multiplications

void Combine(View result, int rows, int columns, ConstView x, ConstView y, auto operation) {
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) result[i][j] = operation(x[i][j], y[i][j]);
  }
}

// Upper left, upper right, lower left, lower right; each has that many rows and columns.
template <typename Value>
std::array<BasicView<Value>, 4> Quadrants(BasicView<Value> matrix, int rows, int columns) {
  return {matrix, matrix.From(0, columns), matrix.From(rows, 0), matrix.From(rows, columns)};
}

// Seven products of half the size in place of eight. The sizes are those of a quadrant.
void MultiplyQuadrants(int rows, int columns, int inner, ConstView a, ConstView b, View c) {
  const auto [a11, a12, a21, a22] = Quadrants(a, rows, inner);
  const auto [b11, b12, b21, b22] = Quadrants(b, inner, columns);
  const auto [c11, c12, c21, c22] = Quadrants(c, rows, columns);

  const auto combiner = [](int height, int width) {
    return [=](auto* operation, ConstView x, ConstView y) {
      Storage result(height, width);
      operation(result, height, width, x, y);
      return result;
    };
  };
  const auto ofA = combiner(rows, inner);
  const auto ofB = combiner(inner, columns);
  const auto product = [&](ConstView x, ConstView y) {
    Storage result(rows, columns);
    MultiplyStrassen(rows, columns, inner, x, y, result);
    return result;
  };
  const Storage m1 = product(ofA(Add, a11, a22), ofB(Add, b11, b22));
  const Storage m2 = product(ofA(Add, a21, a22), b11);
  const Storage m3 = product(a11, ofB(Subtract, b12, b22));
  const Storage m4 = product(a22, ofB(Subtract, b21, b11));
  const Storage m5 = product(ofA(Add, a11, a12), b22);
  const Storage m6 = product(ofA(Subtract, a21, a11), ofB(Add, b11, b12));
  const Storage m7 = product(ofA(Subtract, a12, a22), ofB(Add, b21, b22));

  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      // Assigns rather than adds, so this has to run before the leftovers of odd sizes are added
      // to the same elements.
      c11[i][j] = m1[i][j] + m4[i][j] - m5[i][j] + m7[i][j];
      c12[i][j] = m5[i][j] + m3[i][j];
      c21[i][j] = m2[i][j] + m4[i][j];
      c22[i][j] = m1[i][j] - m2[i][j] + m3[i][j] + m6[i][j];
    }
  }
}

}  // namespace

void Add(View result, int rows, int columns, ConstView x, ConstView y) {
  Combine(result, rows, columns, x, y, std::plus());
}

void Subtract(View result, int rows, int columns, ConstView x, ConstView y) {
  Combine(result, rows, columns, x, y, std::minus());
}

void MultiplyNaive(Range rows, Range columns, Range inner, ConstView a, ConstView b, View c) {
  for (int i = rows.begin; i < rows.end; ++i) {
    for (int j = columns.begin; j < columns.end; ++j) {
      for (int k = inner.begin; k < inner.end; ++k) c[i][j] += a[i][k] * b[k][j];
    }
  }
}

void MultiplyStrassen(int rows, int columns, int inner, ConstView a, ConstView b, View c) {
  const bool hasQuadrants = rows > 1 && columns > 1 && inner > 1;
  // The first factor is widened so that the product is formed in 64 bits. A size of 1 would give
  // empty quadrants, so it takes the plain loop however large the others are.
  if (!hasQuadrants || std::int64_t{rows} * columns * inner < kStrassenThreshold) {
    return MultiplyNaive({0, rows}, {0, columns}, {0, inner}, a, b, c);
  }
  MultiplyQuadrants(rows / 2, columns / 2, inner / 2, a, b, c);

  // What the halves of an odd size leave out: the last term, the last column, the last row.
  const int evenRows = rows - rows % 2;
  const int evenColumns = columns - columns % 2;
  // For 11 x 11 x 11 the quadrants are 5 x 5 and cover terms 0 to 9 of the first 10 rows and
  // columns. This adds term 10; column 10 and row 10 follow in full. An even size makes its range
  // empty.
  MultiplyNaive({0, evenRows}, {0, evenColumns}, {inner - inner % 2, inner}, a, b, c);
  MultiplyNaive({0, evenRows}, {evenColumns, columns}, {0, inner}, a, b, c);
  MultiplyNaive({evenRows, rows}, {0, columns}, {0, inner}, a, b, c);
}

}  // namespace qx::Matrix
