#pragma once
// A restaurant's zone layout and table tickets with their revisions. The server never
// merges: a change is accepted only on the revision it was based on, and the interface
// merges against the server's copy when it is not.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/database.h"

namespace velmor::tables {

struct LayoutCopy {
  std::int64_t revision = 0;
  std::string zones_json = "[]";  // kept exactly as stored
};

struct TicketCopy {
  std::string table_id;
  std::int64_t revision = 0;                // 0 = the server has never seen the table
  std::optional<std::string> ticket_json;   // nothing = the table is free
  std::optional<std::string> write_id;      // the id of the write that made this revision
};

struct TablesCopy {
  LayoutCopy layout;
  std::vector<TicketCopy> tickets;
};

TablesCopy load_tables(db::Database& db, const std::string& restaurant_id);

struct LayoutOutcome {
  bool saved = false;
  LayoutCopy current;  // the new copy when saved, the server's copy on a conflict
};

// Stores zones_json as base_revision + 1 when the stored revision is base_revision.
LayoutOutcome save_layout(db::Database& db, const std::string& restaurant_id, std::int64_t base_revision,
                          const std::string& zones_json, std::int64_t now);

struct TicketChange {
  std::string table_id;
  std::int64_t base_revision = 0;
  std::optional<std::string> ticket_json;
  std::optional<std::string> write_id;
};

struct TicketsOutcome {
  // Every change applied, with the new revisions (in the order of the changes) ...
  std::vector<TicketCopy> applied;
  // ... or none of them, and the server's copies of the tables whose revision did not match.
  std::vector<TicketCopy> conflicts;
};

// Applies all changes or none: one stale base revision leaves the whole batch unwritten.
TicketsOutcome apply_ticket_changes(db::Database& db, const std::string& restaurant_id,
                                    const std::vector<TicketChange>& changes, std::int64_t now);

// A new restaurant's first layout and tickets (every change on base revision 0), inside
// the transaction that makes the restaurant; throws when it already has either.
void store_first_tables(db::Tx& tx, const std::string& restaurant_id, const std::string& zones_json,
                        const std::vector<TicketChange>& tickets, std::int64_t now);

}  // namespace velmor::tables
