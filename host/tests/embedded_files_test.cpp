#include <gtest/gtest.h>

#include <brotli/encode.h>

#include <string>
#include <vector>

#include "core/embedded_files.h"

namespace velmor {
namespace {

std::string brotli(const std::string& data) {
  std::size_t size = BrotliEncoderMaxCompressedSize(data.size()) + 16;
  std::string out(size, '\0');
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                                    reinterpret_cast<const uint8_t*>(data.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

// A small built-in tree: the two pages, a module, a folder page and a sound.
class BuiltInFiles : public ::testing::Test {
 protected:
  void add(std::string path, std::string content) {
    paths_.push_back(std::move(path));
    packed_.push_back(brotli(content));
    sizes_.push_back(content.size());
  }
  std::vector<EmbeddedFile> table() const {
    std::vector<EmbeddedFile> out;
    for (std::size_t i = 0; i < paths_.size(); ++i) out.push_back({paths_[i], packed_[i], sizes_[i]});
    return out;
  }
  std::string served(const std::vector<EmbeddedFile>& files, std::string_view request) {
    const EmbeddedFile* file = find_file(files, request);
    if (!file) return "<none>";
    auto bytes = decompress(*file);
    return bytes ? *bytes : "<damaged>";
  }

  void SetUp() override {
    add("index.html", "<main page>");
    add("garson.html", "<waiter page>");
    add("assets/index-abc.js", "export{}");
    add("rapor/index.html", "<report folder>");
    add("assets/bildirim-1-x1.mp3", std::string("ID3\0\xff", 5));
  }

  std::vector<std::string> paths_, packed_;
  std::vector<std::size_t> sizes_;
};

TEST_F(BuiltInFiles, LookupFallsBackToThePages) {
  auto files = table();
  const std::pair<const char*, const char*> cases[] = {
      {"/", "<main page>"},
      {"", "<main page>"},
      {"/index.html", "<main page>"},
      {"/garson.html", "<waiter page>"},
      {"/garson", "<waiter page>"},
      {"/rapor", "<report folder>"},
      {"/assets/index-abc.js", "export{}"},
      {"/no/such/file.js", "<main page>"},
      {"/assets/index-ABC.js", "<main page>"},  // paths are exact
  };
  for (const auto& [request, content] : cases) {
    EXPECT_EQ(served(files, request), content) << request;
  }
  EXPECT_EQ(served(files, "/assets/bildirim-1-x1.mp3"), std::string("ID3\0\xff", 5));
}

TEST_F(BuiltInFiles, UnknownPathIsAnsweredAsThePage) {
  auto files = table();
  const EmbeddedFile* file = find_file(files, "/masa/12");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->path, "index.html");
  EXPECT_EQ(content_type_for(file->path), "text/html");
}

TEST_F(BuiltInFiles, WithoutTheMainPageOnlyExistingFilesAreFound) {
  auto files = table();
  files.erase(files.begin());  // index.html
  EXPECT_EQ(find_file(files, "/"), nullptr);
  EXPECT_EQ(find_file(files, "/missing"), nullptr);
  EXPECT_NE(find_file(files, "/garson.html"), nullptr);
}

TEST_F(BuiltInFiles, DamagedStreamIsRefusedNotServed) {
  std::string packed = brotli("hello world, hello world");
  EmbeddedFile truncated{"a.txt", std::string_view(packed).substr(0, packed.size() / 2), 24};
  EXPECT_EQ(decompress(truncated), std::nullopt);
  EmbeddedFile wrong_size{"a.txt", packed, 10};
  EXPECT_EQ(decompress(wrong_size), std::nullopt);
}

TEST(ContentTypes, ByExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"index.html", "text/html"},
      {"assets/index-abc.js", "text/javascript"},
      {"assets/worker.mjs", "text/javascript"},
      {"assets/index-abc.css", "text/css"},
      {"brand/velmor-pos-logo.png", "image/png"},
      {"assets/LOGO.PNG", "image/png"},
      {"assets/bildirim-1-x1.mp3", "audio/mpeg"},
      {"assets/yazici-sesi-x.mp3", "audio/mpeg"},
      {"assets/icon.svg", "image/svg+xml"},
      {"assets/font.woff2", "font/woff2"},
      {"manifest.json", "application/json"},
      {"assets.v2/noextension", "application/octet-stream"},
      {"README", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

}  // namespace
}  // namespace velmor
