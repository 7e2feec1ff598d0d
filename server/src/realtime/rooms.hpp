// Room membership of Socket.IO connections (by Engine.IO session id).
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmor::realtime {

class Rooms {
 public:
  void join(const std::string& sid, const std::string& room);
  void leave_all(const std::string& sid);
  // A copy, so that senders work outside the lock.
  std::vector<std::string> members(const std::string& room) const;
  std::size_t room_count() const;

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::set<std::string>> members_;
  std::unordered_map<std::string, std::set<std::string>> rooms_of_;
};

}  // namespace velmor::realtime
