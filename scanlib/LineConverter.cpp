/*
 * Allocates and frees the two zeroed staging buffers; Constructed() reports a failed allocation.
 */
#include "LineConverter.h"

#include <new>

LineConverter::LineConverter() {
    staging8 = new (std::nothrow) uint8_t[3 * kPlanePixels]();
    staging16 = new (std::nothrow) uint16_t[3 * kPlanePixels]();
}

LineConverter::~LineConverter() {
    delete[] staging8;
    delete[] staging16;
}
