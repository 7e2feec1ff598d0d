#include <gtest/gtest.h>

#include <set>

#include "core/download_names.h"
#include "core/origins.h"

namespace velmor {
namespace {

TEST(Origins, OriginOfAddresses) {
  const std::pair<const char*, const char*> cases[] = {
      {"velmor://app/index.html", "velmor://app"},
      {"VELMOR://App/x", "velmor://app"},
      {"blob:velmor://app/4f1c-…", "velmor://app"},
      {"http://127.0.0.1:3001/auth/x?y#z", "http://127.0.0.1:3001"},
      {"http://Example.com:80/a", "http://example.com"},
      {"https://example.com:443", "https://example.com"},
      {"https://example.com:8443/", "https://example.com:8443"},
      {"http://[::1]:3001/x", "http://[::1]:3001"},
      {"http://[::1]/x", "http://[::1]"},
      {"http://user@evil.example/x", ""},
      {"blob:null/1234", ""},
      {"data:text/csv,a;b", ""},
      {"about:blank", ""},
      {"://nothing", ""},
      {"", ""},
  };
  for (const auto& [url, origin] : cases) EXPECT_EQ(origin_of(url), origin) << url;
}

TEST(Origins, DownloadsOnlyFromThePagesAndTheBackEnd) {
  const std::string api = "http://127.0.0.1:3001/";
  const std::pair<const char*, bool> cases[] = {
      {"blob:velmor://app/0d6f-11", true},
      {"velmor://app/brand/velmor-pos-logo.png", true},
      {"data:text/csv;charset=utf-8,%EF%BB%BFTarih", true},
      {"http://127.0.0.1:3001/auth/business/einvoice/invoices/7/pdf", true},
      {"blob:http://127.0.0.1:3001/0d6f-11", true},
      {"http://127.0.0.1:3002/rapor.csv", false},
      {"http://localhost:3001/rapor.csv", false},
      {"https://127.0.0.1:3001/rapor.csv", false},
      {"http://127.0.0.1:3001@evil.example/rapor.csv", false},
      {"blob:null/0d6f-11", false},
      {"blob:https://evil.example/0d6f-11", false},
      {"velmor://other/x", false},
      {"file:///etc/passwd", false},
      {"ftp://127.0.0.1:3001/x", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(download_allowed(url, api), allowed) << url;
  EXPECT_TRUE(download_allowed("https://pos.example.com.tr/x.pdf", "https://pos.example.com.tr"));
  EXPECT_TRUE(download_allowed("https://pos.example.com.tr:443/x.pdf", "https://pos.example.com.tr"));
}

TEST(Origins, FramesOnlyForThePagesOwnDocuments) {
  for (const char* url : {"blob:velmor://app/9a", "velmor://app/garson.html", "about:blank", "about:srcdoc"}) {
    EXPECT_TRUE(frame_allowed(url)) << url;
  }
  for (const char* url : {"data:application/pdf;base64,JVBERi0=", "blob:null/9a", "http://127.0.0.1:3001/x.pdf",
                          "https://example.com/", "about:blank#x", "javascript:alert(1)"}) {
    EXPECT_FALSE(frame_allowed(url)) << url;
  }
}

TEST(DownloadNames, SafeNames) {
  const std::pair<std::string, std::string> cases[] = {
      {"velmor-pos-satis-raporu.csv", "velmor-pos-satis-raporu.csv"},
      {"masa-qr-bahçe-1.pdf", "masa-qr-bahçe-1.pdf"},
      {"../../.bashrc", "bashrc"},
      {"C:\\Windows\\system32\\x.dll", "x.dll"},
      {"a<b>c:d\"e|f?g*h.csv", "a_b_c_d_e_f_g_h.csv"},
      {"satır\nsonu\t.csv", "satır_sonu_.csv"},
      {"  rapor.csv. . ", "rapor.csv"},
      {"CON", "_CON"},
      {"con.txt", "_con.txt"},
      {"lpt1.pdf", "_lpt1.pdf"},
      {"COM10.txt", "COM10.txt"},
      {"console.txt", "console.txt"},
      {"", "indirilen-dosya"},
      {"...", "indirilen-dosya"},
      {"/", "indirilen-dosya"},
      {"bad\xff" "byte.csv", "bad\xef\xbf\xbd" "byte.csv"},
  };
  for (const auto& [suggested, safe] : cases) EXPECT_EQ(safe_download_name(suggested), safe) << suggested;
}

TEST(DownloadNames, LongNamesKeepTheirExtensionAndWholeLetters) {
  std::string stem;
  for (int i = 0; i < 100; ++i) stem += "ş";  // two bytes each
  const std::string name = safe_download_name(stem + ".pdf");
  EXPECT_LE(name.size(), 150u);
  EXPECT_TRUE(name.ends_with("ş.pdf")) << name;
  EXPECT_EQ(safe_download_name(std::string(300, 'a')), std::string(150, 'a'));
}

TEST(DownloadNames, FreeNamesNeverOverwrite) {
  std::set<std::string> folder;
  auto taken = [&folder](const std::string& name) { return folder.count(name) > 0; };
  const std::pair<const char*, const char*> sequence[] = {
      {"rapor.csv", "rapor.csv"},       {"rapor.csv", "rapor (1).csv"}, {"rapor.csv", "rapor (2).csv"},
      {"README", "README"},             {"README", "README (1)"},       {"arsiv.tar.gz", "arsiv.tar.gz"},
      {"arsiv.tar.gz", "arsiv.tar (1).gz"},
  };
  for (const auto& [wanted, given] : sequence) {
    const std::string name = free_download_name(wanted, taken);
    EXPECT_EQ(name, given);
    folder.insert(name);
  }
  folder.erase("rapor (1).csv");
  EXPECT_EQ(free_download_name("rapor.csv", taken), "rapor (1).csv");
}

}  // namespace
}  // namespace velmor
