// The image area: images a page makes from pixels, encoded bytes or a file, held in its
// webview's resource table.
#include "vumak/shell/image.h"

#include "area.h"

namespace vumak::shell::stock::image {
namespace {

StockAnswer keep(const Invoke& call, std::expected<Image, Error> image) {
  if (!image) return std::unexpected(std::move(image.error().message));
  auto table = resources_of(call);
  if (!table) return std::unexpected(table.error());
  return Json((*table)->add(std::make_shared<Image>(std::move(*image))));
}

std::expected<std::shared_ptr<Image>, std::string> image_of(const Invoke& call) {
  auto rid = Args(call).required_u64("rid");
  if (!rid) return std::unexpected(rid.error());
  return resource_of<Image>(call, *rid, "not an image");
}

}  // namespace

StockAnswer create(Invoke& call) {
  const Args args(call);
  auto rgba = args.required_bytes("rgba");
  if (!rgba) return std::unexpected(rgba.error());
  auto width = args.required_u64("width");
  if (!width) return std::unexpected(width.error());
  auto height = args.required_u64("height");
  if (!height) return std::unexpected(height.error());
  return keep(call, Image::from_rgba(std::move(*rgba), *width, *height));
}

StockAnswer from_bytes(Invoke& call) {
  auto bytes = Args(call).required_bytes("bytes");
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
