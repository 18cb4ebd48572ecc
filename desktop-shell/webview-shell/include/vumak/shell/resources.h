// Values that a page holds by number (images, for one): each webview keeps its own table,
// and a table is emptied when its document goes, so that a page never reaches what an
// earlier document made. Any thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace vumak::shell {

class Resource {
 public:
  virtual ~Resource() = default;
};

class ResourceTable {
 public:
  using Id = std::uint64_t;

  // Ids count from 1 and are not reused while the webview lives.
  Id add(std::shared_ptr<Resource> resource);
  // Null for an id that names nothing (any more).
  std::shared_ptr<Resource> get(Id id) const;
  template <class T>
  std::shared_ptr<T> get_as(Id id) const {
    return std::dynamic_pointer_cast<T>(get(id));
  }
  // False for an id that names nothing.
  bool close(Id id);
  void clear();

 private:
  mutable std::mutex mutex_;
  std::map<Id, std::shared_ptr<Resource>> resources_;
  Id next_ = 1;
};

}  // namespace vumak::shell
