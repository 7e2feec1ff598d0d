#pragma once
// One RAW document on a spooler queue: winspool on Windows, CUPS elsewhere.
#include <cstdint>
#include <span>
#include <string>

#include "core/print_raw.h"

namespace velmor {

inline constexpr const char* kSpoolerDocumentName = "VELMOR POS Fis";

// `printer_name` is trimmed, not empty and free of NUL characters.
PrintResult print_spooler(const std::string& printer_name, std::span<const std::uint8_t> data);

}  // namespace velmor
