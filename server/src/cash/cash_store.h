#pragma once
// The cash drawer of a branch in the database. Every money write runs exactly once per
// (restaurant, request id): its key row goes in first, in the transaction that books it,
// and the drawer's row is locked before anything is read, so the bookings of one drawer
// run one after the other. Refusals throw http::HttpError and leave nothing behind.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cash/cash_settings.h"
#include "cash/sale.h"
#include "db/database.h"

namespace velmor::cash {

struct Drawer {
  std::string restaurant_id;
  std::string branch_key;  // the branch id; "" for a restaurant without branches
};

// The logged-in user: names the records and decides the permissions.
struct Actor {
  std::string name;
  std::string role_code;
};

// The names a cash answer shows, read from the accounts.
struct Names {
  std::string user, business, branch;
};
Names names_of(db::Database& db, const std::string& user_id, const std::string& restaurant_id,
               const std::optional<std::string>& branch_id);

// A money request as the handlers read it.
struct Request {
  std::string id;
  std::int64_t at = 0;  // business time: a replay's occurredAt, otherwise the receive time
  bool replay = false;
};

struct Figures {
  std::int64_t opening = 0, sales = 0, refunds = 0, in = 0, out = 0;
  std::int64_t expected() const { return opening + sales - refunds + in - out; }
};

struct Movement {
  std::string id;
  bool in = true;
  std::int64_t amount_minor = 0;
  std::string description, created_by;
  std::int64_t created_at = 0;
};

struct Session {
  std::string id, opened_by;
  std::int64_t opened_at = 0;
  Figures figures;
  std::vector<Movement> movements;  // booking order
};

struct State {
  Settings settings;
  std::optional<Session> session;  // the open one
  std::vector<std::string> alerts;
};

State current_state(db::Database& db, const Drawer& drawer, std::int64_t now);

State open_session(db::Database& db, const Drawer& drawer, const Actor& actor, const Request& request,
                   std::int64_t opening_minor, std::int64_t now);

struct MovementInput {
  bool in = true;
  std::int64_t amount_minor = 0;
  std::string description;
};
State record_movement(db::Database& db, const Drawer& drawer, const Actor& actor, const Request& request,
                      const MovementInput& movement, std::int64_t now);

State close_session(db::Database& db, const Drawer& drawer, const Actor& actor, const Request& request,
                    std::int64_t counted_minor, const std::string& note, std::int64_t now);

struct Sale {
  SaleRequest request;
  std::optional<std::string> branch_id;  // of the session's selection, for the sale record
  std::string reference;                 // shown in the ledger
};
State collect(db::Database& db, const Drawer& drawer, const Actor& actor, const Request& request, const Sale& sale,
              std::int64_t now);

struct InterimCount {
  std::string id, counted_by, note;
  std::int64_t created_at = 0, expected_minor = 0, counted_minor = 0;
};
struct InterimCounts {
  bool allowed = false;
  std::vector<InterimCount> counts;  // of the open session, oldest first
};
InterimCounts interim_counts(db::Database& db, const Drawer& drawer);
InterimCounts record_interim_count(db::Database& db, const Drawer& drawer, const Actor& actor,
                                   const std::string& request_id, std::int64_t counted_minor, const std::string& note,
                                   std::int64_t now);

struct StoredSettings {
  Settings settings;
  std::int64_t version = 0;
  bool saved = false;
  bool open_session = false;
};
StoredSettings load_settings(db::Database& db, const Drawer& drawer);
// Saves on the version it was based on (409 otherwise); 403 without editSettings.
StoredSettings save_settings(db::Database& db, const Drawer& drawer, const Actor& actor, std::int64_t base_version,
                             const Settings& settings, std::int64_t now);

struct ClosedSession {
  std::string id, opened_by, closed_by, difference_note;
  std::int64_t opened_at = 0, closed_at = 0, opening_minor = 0, expected_minor = 0, counted_minor = 0;
  std::int64_t difference() const { return counted_minor - expected_minor; }
};
// Closed sessions opened in [from, to), newest first; 403 without viewHistory.
std::vector<ClosedSession> history(db::Database& db, const Drawer& drawer, const Actor& actor, std::int64_t from,
                                   std::int64_t to);

struct LedgerEntry {
  std::string id, type, description, user;
  std::int64_t amount_minor = 0, balance_minor = 0, created_at = 0;
};
struct Ledger {
  std::optional<std::string> session_id;  // none: no session to show
  bool open = false;
  Figures figures;
  std::vector<LedgerEntry> entries;  // booking order
};
// The open session's ledger, or the given session's (404 when the drawer has no such
// session; 403 without viewHistory unless it is the open one).
Ledger ledger(db::Database& db, const Drawer& drawer, const Actor& actor, const std::optional<std::string>& session_id);

}  // namespace velmor::cash
