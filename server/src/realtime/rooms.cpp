/*
 * Keeps two maps in step under one mutex: each room's members and each session's rooms, so
 * leave_all visits only the rooms of that session. A room whose last member leaves is erased, so
 * room_count counts only rooms that have members.
 */
#include "realtime/rooms.hpp"

namespace velmor::realtime {

void Rooms::join(const std::string& sid, const std::string& room) {
  std::lock_guard lock(mutex_);
  // Sets make a repeated join change nothing.
  members_[room].insert(sid);
  rooms_of_[sid].insert(room);
}

void Rooms::leave_all(const std::string& sid) {
  std::lock_guard lock(mutex_);
  auto it = rooms_of_.find(sid);
  if (it == rooms_of_.end()) return;
  for (const auto& room : it->second) {
    auto members = members_.find(room);
    if (members == members_.end()) continue;
    members->second.erase(sid);
    if (members->second.empty()) members_.erase(members);
  }
  rooms_of_.erase(it);
}

std::vector<std::string> Rooms::members(const std::string& room) const {
  std::lock_guard lock(mutex_);
  auto it = members_.find(room);
  if (it == members_.end()) return {};
  // Copied under the lock.
  return {it->second.begin(), it->second.end()};
}

std::size_t Rooms::room_count() const {
  std::lock_guard lock(mutex_);
  return members_.size();
}

}  // namespace velmor::realtime
