#include "platform/page_assets.hpp"

#include <brotli/decode.h>

namespace kestrune {
namespace {

std::expected<std::string, std::string> decode(const PageFile& file) {
  if (file.encoding == StoredEncoding::identity) {
    if (file.stored.size() != file.size) return std::unexpected("size mismatch");
    return std::string(file.stored.begin(), file.stored.end());
  }
  std::string body(file.size, '\0');
  std::size_t decoded_size = body.size();
  const BrotliDecoderResult result =
      BrotliDecoderDecompress(file.stored.size(), file.stored.data(), &decoded_size,
                              reinterpret_cast<uint8_t*>(body.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::unexpected("brotli data is damaged");
  if (decoded_size != file.size) return std::unexpected("size mismatch");
  return body;
}

}  // namespace

const ServedFile* PageAssets::find(std::string_view path) const {
  if (path == "/") path = "/index.html";
  const auto it = files.find(path);
  return it == files.end() ? nullptr : &it->second;
}

std::expected<PageAssets, std::string> decode_page_files(std::span<const PageFile> files) {
  PageAssets assets;
  for (const PageFile& file : files) {
    std::expected<std::string, std::string> body = decode(file);
    if (!body) {
      return std::unexpected("page file " + std::string(file.path) +
                             " cannot be decoded: " + body.error());
    }
    assets.files.insert_or_assign(std::string(file.path),
                                  ServedFile{std::string(file.mime), std::move(*body)});
  }
  if (assets.find("/index.html") == nullptr) return std::unexpected("page has no /index.html");
  return assets;
}

}  // namespace kestrune
