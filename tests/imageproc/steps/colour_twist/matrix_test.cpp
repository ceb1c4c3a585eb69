/*
 * Compares MultiplyStrassen with the plain triple sum for several shapes, on matrices of such
 * small integers that both must agree to the last bit.
 */
#include "imageproc/steps/colour_twist/matrix.h"

#include <gtest/gtest.h>

#include <array>

namespace qx::Matrix {
namespace {

// Small integers, with which every way of multiplying is exact.
Storage Filled(int rows, int columns, int seed) {
  Storage matrix(rows, columns);
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) matrix[i][j] = (i * i + 7 * j + i * j + seed) % 19 - 9;
  }
  return matrix;
}

TEST(MatrixProduct, IsCompleteForSmallEvenOddAndFlatSizes) {
  // The order is rows, columns, inner size. With an inner size of 0 the sum is empty, so all 16
  // elements of the product must be 0.
  const std::array<int, 3> sizes[] = {{3, 3, 3},    {8, 8, 16},  {11, 11, 11},
                                      {46, 27, 38}, {1, 40, 40}, {4, 4, 0}};
  for (const auto& [rows, columns, inner] : sizes) {
    const Storage a = Filled(rows, inner, 1);
    const Storage b = Filled(inner, columns, 5);
    Storage c(rows, columns);
    MultiplyStrassen(rows, columns, inner, a, b, c);
    for (int i = 0; i < rows; ++i) {
      for (int j = 0; j < columns; ++j) {
        double sum = 0;
        for (int k = 0; k < inner; ++k) sum += a[i][k] * b[k][j];
        ASSERT_EQ(c[i][j], sum) << rows << " x " << columns << " at " << i << ", " << j;
      }
    }
  }
}

}  // namespace
}  // namespace qx::Matrix
