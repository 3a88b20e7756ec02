#pragma once
// CRC-32 (the polynomial of zip and PNG, reflected, initial and final value 0xFFFFFFFF),
// used for the log records, the file headers, the index pages and the memo values. Inputs of
// 64 bytes and more are folded by carry-less multiplication where the processor has it (x86-64
// with PCLMULQDQ), the rest by tables sixteen bytes at a time; both give the same values.
#include <cstddef>
#include <cstdint>

uint32_t Crc32(const void* data, size_t n, uint32_t crc = 0);
