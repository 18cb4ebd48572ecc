// The image area: images a page makes from pixels, encoded bytes or a file, held in its
// webview's resource table.
#include "vumak/shell/image.h"

#include "area.h"

namespace vumak::shell::stock::image {
namespace {

// A list of numbers 0-255.
std::expected<std::vector<std::uint8_t>, std::string> byte_list(const Args& args,
                                                                std::string_view key) {
  auto value = args.required_value(key);
  if (!value) return std::unexpected(value.error());
  std::vector<std::uint8_t> bytes;
  if (value->is_array()) {
    bytes.reserve(value->size());
    for (const Json& item : *value) {
      if (!item.is_number_unsigned() || item.get<std::uint64_t>() > 255) break;
      bytes.push_back(static_cast<std::uint8_t>(item.get<std::uint64_t>()));
    }
    if (bytes.size() == value->size()) return bytes;
  }
  return std::unexpected(args.invalid(key, "expected a list of whole numbers from 0 to 255"));
}

std::expected<ResourceTable*, std::string> table_of(const Invoke& call) {
  auto window = calling_window(call);
  if (!window) return std::unexpected(window.error());
  return &window->resources();
}

StockAnswer keep(const Invoke& call, std::expected<Image, Error> image) {
  if (!image) return std::unexpected(std::move(image.error().message));
  auto table = table_of(call);
  if (!table) return std::unexpected(table.error());
  return Json((*table)->add(std::make_shared<Image>(std::move(*image))));
}

std::expected<std::shared_ptr<Image>, std::string> image_of(const Invoke& call) {
  auto rid = Args(call).required_u64("rid");
  if (!rid) return std::unexpected(rid.error());
  auto table = table_of(call);
  if (!table) return std::unexpected(table.error());
  auto resource = (*table)->get(*rid);
  if (!resource) return std::unexpected(unknown_resource_text(*rid));
  auto image = std::dynamic_pointer_cast<Image>(resource);
  if (!image) return std::unexpected("resource " + std::to_string(*rid) + " is not an image");
  return image;
}

}  // namespace

StockAnswer create(Invoke& call) {
  const Args args(call);
  auto rgba = byte_list(args, "rgba");
  if (!rgba) return std::unexpected(rgba.error());
  auto width = args.required_u64("width");
  if (!width) return std::unexpected(width.error());
  auto height = args.required_u64("height");
  if (!height) return std::unexpected(height.error());
  return keep(call, Image::from_rgba(std::move(*rgba), *width, *height));
}

StockAnswer from_bytes(Invoke& call) {
  auto bytes = byte_list(Args(call), "bytes");
  if (!bytes) return std::unexpected(bytes.error());
  return keep(call, Image::decode(*bytes));
}

StockAnswer from_path(Invoke& call) {
  auto path = Args(call).required_text("path");
  if (!path) return std::unexpected(path.error());
  return keep(call, Image::read_file(*path));
}

StockAnswer rgba(Invoke& call) {
  auto image = image_of(call);
  if (!image) return std::unexpected(image.error());
  return Json((*image)->rgba());
}

StockAnswer size(Invoke& call) {
  auto image = image_of(call);
  if (!image) return std::unexpected(image.error());
  return size_json({(*image)->width(), (*image)->height()});
}

}  // namespace vumak::shell::stock::image
