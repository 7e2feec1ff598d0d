/*
 * Keeps each restaurant's layout and table tickets in table_layouts and table_tickets with an
 * integer revision, and writes one only when the caller's base revision matches the stored one.
 * Base 0 means the row must not exist yet and is an insert that does nothing on conflict; any
 * other base is an update filtered on the revision, so the affected-row count tells whether the
 * write won. load_tables, save_layout and apply_ticket_changes open their own transactions, while
 * store_first_tables runs in the caller's. apply_ticket_changes undoes a whole batch on one
 * mismatch and reads the conflicting rows in a second transaction.
 */
#include "tables/table_store.h"

#include <stdexcept>

namespace velmor::tables {

namespace {

// Leaves a transaction without writing anything.
struct RollBack {};

LayoutCopy load_layout(db::Tx& tx, const std::string& restaurant_id) {
  auto rows = tx.query("SELECT revision, zones FROM table_layouts WHERE restaurant_id = $1", {restaurant_id});
  // No row gives revision 0 and zones "[]", the same copy a client sees before any layout exists.
  if (rows.empty()) return {};
  return {rows[0].integer("revision"), rows[0].text("zones")};
}

TicketCopy load_ticket(db::Tx& tx, const std::string& restaurant_id, const std::string& table_id) {
  auto rows = tx.query(
      "SELECT revision, ticket, write_id FROM table_tickets WHERE restaurant_id = $1 AND table_id = $2",
      {restaurant_id, table_id});
  // No row gives revision 0 and no ticket, so the client's next change for the table must use base
  // 0.
  if (rows.empty()) return {table_id, 0, std::nullopt, std::nullopt};
  return {table_id, rows[0].integer("revision"), rows[0].get("ticket"), rows[0].get("write_id")};
}

db::Param optional_param(const std::optional<std::string>& text) {
  return text ? db::Param(*text) : db::Param(nullptr);
}

LayoutOutcome save_layout_in(db::Tx& tx, const std::string& restaurant_id, std::int64_t base_revision,
                             const std::string& zones_json, std::int64_t now) {
  // The revision test sits in the write itself, so two saves on one base cannot both win.
  std::int64_t changed = 0;
  if (base_revision == 0) {
    changed = tx.exec(
        "INSERT INTO table_layouts (restaurant_id, revision, zones, updated_at) VALUES ($1, 1, $2, $3) "
        "ON CONFLICT (restaurant_id) DO NOTHING",
        {restaurant_id, zones_json, now});
  } else {
    changed = tx.exec(
        "UPDATE table_layouts SET revision = revision + 1, zones = $3, updated_at = $4 "
        "WHERE restaurant_id = $1 AND revision = $2",
        {restaurant_id, base_revision, zones_json, now});
  }
  // The new revision is base + 1, which for base 0 matches the 1 the insert writes.
  if (changed == 1) return {true, {base_revision + 1, zones_json}};
  // A lost race or stale base rereads the stored copy in the same transaction and returns it as
  // the conflict.
  return {false, load_layout(tx, restaurant_id)};
}

// Writes each change whose base revision matches into applied; gives the tables whose did not.
std::vector<std::string> write_changes(db::Tx& tx, const std::string& restaurant_id,
                                       const std::vector<TicketChange>& changes, std::int64_t now,
                                       std::vector<TicketCopy>& applied) {
  std::vector<std::string> stale;
  for (const auto& change : changes) {
    std::int64_t changed = 0;
    // Every change is tried even after a miss, so stale lists all mismatching tables and not only
    // the first.
    if (change.base_revision == 0) {
      changed = tx.exec(
          "INSERT INTO table_tickets (restaurant_id, table_id, revision, ticket, write_id, updated_at) "
          "VALUES ($1, $2, 1, $3, $4, $5) ON CONFLICT (restaurant_id, table_id) DO NOTHING",
          {restaurant_id, change.table_id, optional_param(change.ticket_json), optional_param(change.write_id), now});
    } else {
      changed = tx.exec(
          "UPDATE table_tickets SET revision = revision + 1, ticket = $4, write_id = $5, updated_at = $6 "
          "WHERE restaurant_id = $1 AND table_id = $2 AND revision = $3",
          {restaurant_id, change.table_id, change.base_revision, optional_param(change.ticket_json),
           optional_param(change.write_id), now});
    }
    if (changed == 1) {
      // applied follows the order of changes, with revision base + 1 and the texts as sent.
      applied.push_back({change.table_id, change.base_revision + 1, change.ticket_json, change.write_id});
    } else {
      stale.push_back(change.table_id);
    }
  }
  return stale;
}

}  // namespace

TablesCopy load_tables(db::Database& db, const std::string& restaurant_id) {
  TablesCopy out;
  // The layout and all tickets are read in one transaction, ordered by table id.
  db.transact([&](db::Tx& tx) {
    out.layout = load_layout(tx, restaurant_id);
    auto rows = tx.query(
        "SELECT table_id, revision, ticket, write_id FROM table_tickets WHERE restaurant_id = $1 ORDER BY table_id",
        {restaurant_id});
    out.tickets.reserve(rows.size());
    for (const auto& row : rows) {
      out.tickets.push_back({row.text("table_id"), row.integer("revision"), row.get("ticket"), row.get("write_id")});
    }
  });
  return out;
}

LayoutOutcome save_layout(db::Database& db, const std::string& restaurant_id, std::int64_t base_revision,
                          const std::string& zones_json, std::int64_t now) {
  LayoutOutcome out;
  db.transact([&](db::Tx& tx) { out = save_layout_in(tx, restaurant_id, base_revision, zones_json, now); });
  return out;
}

TicketsOutcome apply_ticket_changes(db::Database& db, const std::string& restaurant_id,
                                    const std::vector<TicketChange>& changes, std::int64_t now) {
  TicketsOutcome out;
  std::vector<std::string> stale;
  try {
    db.transact([&](db::Tx& tx) {
      stale = write_changes(tx, restaurant_id, changes, now, out.applied);
      // Throwing out of transact leaves the transaction without its writes, so even the changes
      // that matched are not kept.
      if (!stale.empty()) throw RollBack{};
    });
  } catch (const RollBack&) {
    // Cleared because the rolled-back writes must not be reported as applied.
    out.applied.clear();
    // The server copies are read in a fresh transaction, so they show what is stored at that read,
    // which may differ from what caused the mismatch.
    db.transact([&](db::Tx& tx) {
      for (const auto& table_id : stale) out.conflicts.push_back(load_ticket(tx, restaurant_id, table_id));
    });
  }
  return out;
}

void store_first_tables(db::Tx& tx, const std::string& restaurant_id, const std::string& zones_json,
                        const std::vector<TicketChange>& tickets, std::int64_t now) {
  std::vector<TicketCopy> applied;
  // Both writes use base 0, so an existing layout or any existing ticket throws, leaving the
  // caller's transaction to undo the business.
  if (!save_layout_in(tx, restaurant_id, 0, zones_json, now).saved ||
      !write_changes(tx, restaurant_id, tickets, now, applied).empty()) {
    throw std::runtime_error("the restaurant already has tables");
  }
}

}  // namespace velmor::tables
