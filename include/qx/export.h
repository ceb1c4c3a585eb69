// Marks what a shared library offers to others; everything else in it is hidden.
#pragma once

#define QX_EXPORT __attribute__((visibility("default")))
