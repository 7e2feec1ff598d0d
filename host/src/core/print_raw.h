#pragma once
// print_raw: hands a finished list of printer bytes to one printer, over raw
// TCP ("network") or through the system spooler (every other connection).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velmor {

struct PrintRequest {
  std::string connection;
  std::string address;
  int port = 0;
  std::vector<std::uint8_t> data;
};

// Empty `error` means every byte was handed over.
struct PrintResult {
  std::string error;
  bool ok() const { return error.empty(); }
};

inline constexpr std::size_t kMaxPrintBytes = 2'000'000;

// Texts the interface shows unchanged.
namespace print_text {
inline constexpr const char* kInvalidData = "Yazdırılacak veri geçersiz.";
inline constexpr const char* kUnresolved = "Yazıcı adresi çözümlenemedi.";
inline constexpr const char* kNoAddress = "Yazıcı adresi bulunamadı.";
inline constexpr const char* kUnreachablePrefix = "Yazıcıya ulaşılamadı: ";
inline constexpr const char* kNoPrinterName = "Yazıcı adı tanımlı değil.";
inline constexpr const char* kCannotOpenPrefix = "Yazıcıya bağlanılamadı: ";
inline constexpr const char* kJobNotStarted = "Yazdırma işi başlatılamadı.";
inline constexpr const char* kPageNotStarted = "Yazdırma sayfası açılamadı.";
inline constexpr const char* kSendFailed = "Yazıcıya veri gönderilemedi.";
}  // namespace print_text

// Blocking: run it off the window thread.
PrintResult print_raw(const PrintRequest& request);

}  // namespace velmor
