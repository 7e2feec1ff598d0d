/*
 * Keeps each branch's cash drawer in the database: a settings row with a version, sessions, the
 * signed entries of each session, and interim counts. Writes go through book_once. It claims the
 * request id in cash_requests, then locks the drawer row and reads its settings before running the
 * booking, so a repeated request books nothing and returns the warnings of its first run.
 * book_and_answer wraps this in one transaction and answers with the drawer state read in that
 * same transaction. Replayed requests carry their own business time r.at and are filed under the
 * session that held the drawer at that time.
 */
#include "cash/cash_store.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>

#include "auth/crypto.h"
#include "cash/amount.h"
#include "http/message.h"

namespace velmor::cash {

using http::HttpError;
using http::Status;

namespace {

// Refusal texts sent back to the caller in the HttpError body.
const char* const kAlreadyOpen = "Bu kasa zaten açık.";
const char* const kClosed = "Kasa kapalı. Satış tahsilatı için önce kasa açın.";
const char* const kNotInUse = "Bu şubede kasa kullanılmıyor.";
const char* const kAlreadyClosed = "Bu kasa oturumu zaten kapatılmış.";
const char* const kOtherKind = "Bu işlem numarası başka bir işlemde kullanıldı.";
const char* const kDescriptionRequired = "Açıklama zorunlu.";
const char* const kNoteRequired = "Kasa farkı var, açıklama zorunlu.";
const char* const kApprovalRequired = "Bu tutar için yönetici onayı gerekir.";
const char* const kInterimOff = "Ara kasa sayımı kapalı.";
const char* const kSettingsChanged = "Kasa ayarları başka bir yerde değiştirildi. Sayfayı yenileyin.";
const char* const kOpenSession = "Açık oturum varken kapatılamaz.";
const char* const kSessionNotFound = "Kasa oturumu bulunamadı.";

// The refusal of each permission key.
const char* refusal(const std::string& key) {
  // Any key not matched above, including editSettings, falls through to the settings refusal.
  if (key == "open") return "Kasa açma yetkiniz yok.";
  if (key == "close") return "Kasa kapatma yetkiniz yok.";
  if (key == "cashIn") return "Nakit girişi yetkiniz yok.";
  if (key == "cashOut") return "Nakit çıkışı yetkiniz yok.";
  if (key == "viewHistory") return "Kasa geçmişini görme yetkiniz yok.";
  return "Kasa ayarlarını değiştirme yetkiniz yok.";
}

void require(const Settings& settings, const std::string& key, const Actor& actor) {
  // Refuses with 403 using the text of the key that failed.
  if (!allowed(settings, key, actor.role_code)) throw HttpError(Status::forbidden, refusal(key));
}

// Parses without throwing. Malformed text gives nlohmann's discarded value, which is neither an
// object nor an array, so read_settings refuses it with 400 and alerts_from returns an empty list.
ojson parse_json(const std::string& text) { return ojson::parse(text, nullptr, false); }

// With no drawer row, or a row whose settings are still NULL (as lock_drawer creates it), the
// defaults are used and saved stays unset. A NULL-settings row still supplies its version, which
// save_settings compares against.
StoredSettings stored_settings(db::Tx& tx, const Drawer& d) {
  StoredSettings out;
  out.settings = default_settings();
  auto rows = tx.query("SELECT settings, version FROM cash_drawers WHERE restaurant_id = $1 AND branch_key = $2",
                       {d.restaurant_id, d.branch_key});
  if (!rows.empty()) {
    out.version = rows[0].integer("version");
    if (!rows[0].is_null("settings")) {
      // Our own record, checked when it was saved.
      out.settings = read_settings(parse_json(rows[0].text("settings")));
      out.saved = true;
    }
  }
  return out;
}

// Every write of a drawer starts here: the row exists from the first write on, and on
// PostgreSQL the lock makes the others wait (SQLite has one writer at a time anyway).
void lock_drawer(db::Tx& tx, const Drawer& d, std::int64_t now) {
  // A first write creates the row with NULL settings and version 0. ON CONFLICT keeps an existing
  // row and its version untouched.
  tx.exec("INSERT INTO cash_drawers (restaurant_id, branch_key, settings, version, updated_at) "
          "VALUES ($1, $2, NULL, 0, $3) ON CONFLICT (restaurant_id, branch_key) DO NOTHING",
          {d.restaurant_id, d.branch_key, now});
  if (tx.driver() == db::Driver::postgres) {
    tx.query("SELECT version FROM cash_drawers WHERE restaurant_id = $1 AND branch_key = $2 FOR UPDATE",
             {d.restaurant_id, d.branch_key});
  }
}

// The open session's id, who opened it and when, in the same time unit as r.at.
struct SessionRow {
  std::string id, opened_by;
  std::int64_t opened_at = 0;
};

std::optional<SessionRow> open_session_row(db::Tx& tx, const Drawer& d) {
  auto rows = tx.query(
      "SELECT id, opened_by, opened_at FROM cash_sessions "
      "WHERE restaurant_id = $1 AND branch_key = $2 AND closed_at IS NULL",
      {d.restaurant_id, d.branch_key});
  // Only the first row is used; the callers treat a non-empty result as "the drawer is open".
  if (rows.empty()) return std::nullopt;
  return SessionRow{rows[0].text("id"), rows[0].text("opened_by"), rows[0].integer("opened_at")};
}

// The session that held the drawer at business time t, open or closed since.
std::optional<std::string> session_at(db::Tx& tx, const Drawer& d, std::int64_t t) {
  // Both ends are inclusive. If one session closed at t and another opened at t, the DESC order
  // picks the later one. For example, A closes at 1000 and B opens at 1000, so t = 1000 gives B.
  auto rows = tx.query(
      "SELECT id FROM cash_sessions WHERE restaurant_id = $1 AND branch_key = $2 AND opened_at <= $3 "
      "AND (closed_at IS NULL OR closed_at >= $3) ORDER BY opened_at DESC LIMIT 1",
      {d.restaurant_id, d.branch_key, t});
  if (rows.empty()) return std::nullopt;
  return rows[0].text("id");
}

Figures add_to(Figures f, const std::string& type, std::int64_t amount) {
  // Cash-out entries are stored negative by record_movement, so subtracting makes out positive: a
  // stored -500 gives out += 500. Types not listed here are ignored.
  if (type == "opening") f.opening += amount;
  else if (type == "sale") f.sales += amount;
  else if (type == "refund") f.refunds -= amount;
  else if (type == "cash-in") f.in += amount;
  else if (type == "cash-out") f.out -= amount;
  return f;
}

Figures figures_of(db::Tx& tx, const std::string& session_id) {
  Figures f;
  // Sums in SQL, so each type reaches add_to once with its session total.
  for (const auto& row : tx.query("SELECT type, SUM(amount_minor) AS total FROM cash_entries WHERE session_id = $1 "
                                  "GROUP BY type",
                                  {session_id})) {
    f = add_to(f, row.text("type"), row.integer("total"));
  }
  return f;
}

void add_entry(db::Tx& tx, const Drawer& d, const std::string& session_id, const std::string& type,
               const std::string& description, const std::string& user, std::int64_t amount, std::int64_t at,
               const std::string& request_id) {
  // Numbers entries from 1 within a session. It is called under the drawer lock book_once takes,
  // so two bookings do not read the same MAX(seq).
  auto next = tx.query("SELECT COALESCE(MAX(seq), 0) + 1 AS next FROM cash_entries WHERE session_id = $1",
                       {session_id});
  tx.exec("INSERT INTO cash_entries (id, restaurant_id, session_id, seq, type, description, user_name, amount_minor, "
          "created_at, request_id) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)",
          {auth::new_uuid(), d.restaurant_id, session_id, next[0].integer("next"), type, description, user, amount, at,
           request_id});
}

std::vector<std::string> long_open_alerts(const Settings& s, const std::optional<Session>& session, std::int64_t now) {
  // Times are in milliseconds. With 16 hours the limit is 57,600,000 ms, and a session open
  // exactly that long gets no alert.
  if (!session || !s.long_open_alert) return {};
  if (now - session->opened_at <= static_cast<std::int64_t>(s.long_open_hours) * 3600 * 1000) return {};
  return {"Kasa " + std::to_string(s.long_open_hours) + " saatten uzun süredir açık."};
}

State state_of(db::Tx& tx, const Drawer& d, std::int64_t now) {
  State out;
  out.settings = stored_settings(tx, d).settings;
  if (auto row = open_session_row(tx, d)) {
    Session s{row->id, row->opened_by, row->opened_at, figures_of(tx, row->id), {}};
    for (const auto& e : tx.query("SELECT id, type, amount_minor, description, user_name, created_at "
                                  "FROM cash_entries WHERE session_id = $1 AND type IN ('cash-in', 'cash-out') "
                                  "ORDER BY seq",
                                  {row->id})) {
      const std::int64_t amount = e.integer("amount_minor");
      // Movements are shown with the absolute amount and an in/out flag instead of the stored
      // sign.
      s.movements.push_back({e.text("id"), e.text("type") == "cash-in", amount < 0 ? -amount : amount,
                             e.text("description"), e.text("user_name"), e.integer("created_at")});
    }
    out.session = std::move(s);
  }
  out.alerts = long_open_alerts(out.settings, out.session, now);
  return out;
}

// Stores warnings as a JSON array of strings in cash_requests.alerts.
std::string alerts_text(const std::vector<std::string>& alerts) { return ojson(alerts).dump(); }

std::vector<std::string> alerts_from(const std::string& text) {
  std::vector<std::string> out;
  auto list = parse_json(text);
  // Anything but an array of strings is dropped, so a damaged record gives no warnings rather than
  // an error.
  if (list.is_array())
    for (const auto& a : list)
      if (a.is_string()) out.push_back(a.get<std::string>());
  return out;
}

// Gives the warnings of the booking: those of this run, or of the first run when the
// request came before. book runs with the drawer locked and its settings read.
using Booking = std::function<std::vector<std::string>(db::Tx&, const Settings&)>;

std::vector<std::string> book_once(db::Tx& tx, const Drawer& d, const std::string& request_id, const std::string& kind,
                                   std::int64_t now, const Booking& book) {
  // The key row goes in first: a repeat running at the same moment waits here for the
  // first one, then finds its row and books nothing.
  if (tx.exec("INSERT INTO cash_requests (restaurant_id, request_id, kind, branch_key, alerts, created_at) "
              "VALUES ($1, $2, $3, $4, '[]', $5) ON CONFLICT (restaurant_id, request_id) DO NOTHING",
              {d.restaurant_id, request_id, kind, d.branch_key, now}) == 0) {
    auto rows = tx.query("SELECT kind, alerts FROM cash_requests WHERE restaurant_id = $1 AND request_id = $2",
                         {d.restaurant_id, request_id});
    // The same id used for another kind of operation is refused with 409 instead of being treated
    // as a repeat.
    if (rows.empty() || rows[0].text("kind") != kind) throw HttpError(Status::conflict, kOtherKind);
    return alerts_from(rows[0].text("alerts"));
  }
  // The lock comes after the key row and before reading settings, so the booking sees settings no
  // concurrent save can change under it.
  lock_drawer(tx, d, now);
  auto alerts = book(tx, stored_settings(tx, d).settings);
  // The key row starts as '[]' and gets the warnings only after a successful booking, so a repeat
  // returns exactly what the first run returned.
  tx.exec("UPDATE cash_requests SET alerts = $3 WHERE restaurant_id = $1 AND request_id = $2",
          {d.restaurant_id, request_id, alerts_text(alerts)});
  return alerts;
}

State book_and_answer(db::Database& db, const Drawer& d, const Request& r, const std::string& kind, std::int64_t now,
                      const Booking& book) {
  State out;
  db.transact([&](db::Tx& tx) {
    auto alerts = book_once(tx, d, r.id, kind, now, book);
    // The state is read after the booking in the same transaction, so the answer already includes
    // the new entry.
    out = state_of(tx, d, now);
    // Appends the state's long-open alert after the booking's warnings, skipping one that is
    // already there, so a repeat does not show it twice.
    for (auto& a : out.alerts)
      if (std::find(alerts.begin(), alerts.end(), a) == alerts.end()) alerts.push_back(std::move(a));
    out.alerts = std::move(alerts);
  });
  return out;
}

void require_note(const Settings& s, std::int64_t difference, const std::string& note) {
  // A note is needed only when the count differs from the expected amount. For example, counted
  // 9500 against expected 10000 gives -500, so a note is required when the setting is on.
  if (difference != 0 && s.require_difference_note && note.empty()) throw HttpError(Status::bad_request, kNoteRequired);
}

std::vector<InterimCount> counts_of(db::Tx& tx, const std::string& session_id) {
  std::vector<InterimCount> out;
  for (const auto& r : tx.query("SELECT id, created_at, counted_by, expected_minor, counted_minor, note "
                                "FROM cash_interim_counts WHERE session_id = $1 ORDER BY seq",
                                {session_id})) {
    out.push_back({r.text("id"), r.text("counted_by"), r.text("note"), r.integer("created_at"),
                   r.integer("expected_minor"), r.integer("counted_minor")});
  }
  return out;
}

// allowed is reported even when the drawer is closed; the count list then stays empty.
InterimCounts interim_counts(db::Tx& tx, const Drawer& d) {
  InterimCounts out;
  out.allowed = stored_settings(tx, d).settings.allow_interim_count;
  if (auto open = open_session_row(tx, d)) out.counts = counts_of(tx, open->id);
  return out;
}

}  // namespace

Names names_of(db::Database& db, const std::string& user_id, const std::string& restaurant_id,
               const std::optional<std::string>& branch_id) {
  Names out;
  db.transact([&](db::Tx& tx) {
    // The branch name comes from a subquery tied to the restaurant, so a branch of another
    // restaurant yields no name. If the user or restaurant is missing, no row comes back and the
    // Names keep their defaults.
    auto rows = tx.query(
        "SELECT u.name AS user_name, r.name AS business_name, "
        "(SELECT b.name FROM branches b WHERE b.id = $3 AND b.restaurant_id = r.id) AS branch_name "
        "FROM users u, restaurants r WHERE u.id = $1 AND r.id = $2",
        {user_id, restaurant_id, branch_id});
    if (rows.empty()) return;
    out = {rows[0].text("user_name"), rows[0].text("business_name"), rows[0].text("branch_name")};
  });
  return out;
}

State current_state(db::Database& db, const Drawer& d, std::int64_t now) {
  State out;
  // Read-only, so no drawer lock and no request key.
  db.transact([&](db::Tx& tx) { out = state_of(tx, d, now); });
  return out;
}

State open_session(db::Database& db, const Drawer& d, const Actor& actor, const Request& r, std::int64_t opening_minor,
                   std::int64_t now) {
  return book_and_answer(db, d, r, "cash.open", now, [&](db::Tx& tx, const Settings& s) {
    // Checks run in this order: permission, drawer in use, no open session. An inactive drawer
    // gives 409 only to a role that may open it.
    require(s, "open", actor);
    if (!s.is_active) throw HttpError(Status::conflict, kNotInUse);
    if (open_session_row(tx, d)) throw HttpError(Status::conflict, kAlreadyOpen);
    // A session cannot begin before the one before it ended (a late replay of an opening).
    auto last = tx.query("SELECT MAX(closed_at) AS last FROM cash_sessions WHERE restaurant_id = $1 AND branch_key = $2",
                         {d.restaurant_id, d.branch_key});
    // Clamps the opening time to the last closing. For example, last closed at 5000 and a replay
    // at 4000 gives opened_at 5000, so sessions never overlap.
    const std::int64_t opened_at = last[0].is_null("last") ? r.at : std::max(r.at, last[0].integer("last"));
    const std::string id = auth::new_uuid();
    try {
      tx.exec("INSERT INTO cash_sessions (id, restaurant_id, branch_key, opened_by, opened_at, closed_at, closed_by, "
              "counted_minor, difference_note) VALUES ($1, $2, $3, $4, $5, NULL, NULL, NULL, NULL)",
              {id, d.restaurant_id, d.branch_key, actor.name, opened_at});
    } catch (const db::ConstraintError&) {
      throw HttpError(Status::conflict, kAlreadyOpen);
    }
    // The opening float is the session's first entry, dated at the session's opening time.
    add_entry(tx, d, id, "opening", "", actor.name, opening_minor, opened_at, r.id);
    return std::vector<std::string>{};
  });
}

State record_movement(db::Database& db, const Drawer& d, const Actor& actor, const Request& r, const MovementInput& m,
                      std::int64_t now) {
  return book_and_answer(db, d, r, "cash.movement", now, [&](db::Tx& tx, const Settings& s) {
    require(s, m.in ? "cashIn" : "cashOut", actor);
    if (s.require_movement_description && m.description.empty()) {
      throw HttpError(Status::bad_request, kDescriptionRequired);
    }
    // The request names no approver: only the owner's own login approves.
    if (!m.in && s.manager_approval_for_cash_out && m.amount_minor >= s.manager_approval_threshold &&
        actor.role_code != "owner") {
      throw HttpError(Status::forbidden, kApprovalRequired);
    }
    // A replay belongs to the session that held the drawer when it happened, so that
    // session's count stays right even if it was closed since.
    std::optional<std::string> session;
    if (r.replay) session = session_at(tx, d, r.at);
    // A replay with no session at its time falls back to the session open now; with none open
    // either, it is refused like a live request.
    if (!session)
      if (auto open = open_session_row(tx, d)) session = open->id;
    if (!session) throw HttpError(Status::conflict, kClosed);
    // The entry is dated at the request's business time, not at the moment of booking, and
    // cash-outs are stored negative.
    add_entry(tx, d, *session, m.in ? "cash-in" : "cash-out", m.description, actor.name,
              m.in ? m.amount_minor : -m.amount_minor, r.at, r.id);
    std::vector<std::string> alerts;
    if (!m.in && s.high_cash_out_alert && m.amount_minor > s.high_cash_out_threshold) {
      alerts.push_back("Yüksek tutarlı nakit çıkışı: " + lira_text(m.amount_minor) + ".");
    }
    return alerts;
  });
}

State close_session(db::Database& db, const Drawer& d, const Actor& actor, const Request& r,
                    std::int64_t counted_minor, const std::string& note, std::int64_t now) {
  return book_and_answer(db, d, r, "cash.close", now, [&](db::Tx& tx, const Settings& s) {
    require(s, "close", actor);
    auto open = open_session_row(tx, d);
    if (!open) throw HttpError(Status::conflict, kClosed);
    // A closing made before this session began was meant for one closed already.
    if (r.replay && r.at < open->opened_at) throw HttpError(Status::conflict, kAlreadyClosed);
    const std::int64_t difference = counted_minor - figures_of(tx, open->id).expected();
    require_note(s, difference, note);
    tx.exec("UPDATE cash_sessions SET closed_at = $2, closed_by = $3, counted_minor = $4, difference_note = $5 "
            "WHERE id = $1",
            {open->id, std::max(r.at, open->opened_at), actor.name, counted_minor, note});
    std::vector<std::string> alerts;
    if (difference < 0 && s.shortage_alert) alerts.push_back("Kasa açığı: " + lira_text(difference) + ".");
    if (difference > 0 && s.surplus_alert) alerts.push_back("Kasa fazlası: " + lira_text(difference) + ".");
    return alerts;
  });
}

State collect(db::Database& db, const Drawer& d, const Actor& actor, const Request& r, const Sale& sale,
              std::int64_t now) {
  return book_and_answer(db, d, r, "collect", now, [&](db::Tx& tx, const Settings& s) {
    // A replayed sale happened already: it is never refused, and it goes into the session
    // that held the drawer at that time (none: it stays out of every drawer).
    std::optional<std::string> session;
    // A replay never reaches the block check. If no session held the drawer at r.at, the sale is
    // recorded with no cash entry.
    if (r.replay) {
      session = session_at(tx, d, r.at);
    } else if (auto open = open_session_row(tx, d)) {
      session = open->id;
    } else if (s.is_active && s.block_sale_without_cash) {
      throw HttpError(Status::conflict, kClosed);
    }
    const auto cash = sale.request.cash_minor();
    // Only a positive cash part makes an entry, so card-only sales leave the drawer untouched.
    if (session && cash > 0) add_entry(tx, d, *session, "sale", sale.reference, actor.name, cash, r.at, r.id);
    // Under the same key row: the sale is recorded exactly when its cash is booked.
    book_sale(tx, sale.request, {d.restaurant_id, sale.branch_id, r.at, now});
    return std::vector<std::string>{};
  });
}

InterimCounts interim_counts(db::Database& db, const Drawer& d) {
  InterimCounts out;
  db.transact([&](db::Tx& tx) { out = interim_counts(tx, d); });
  return out;
}

InterimCounts record_interim_count(db::Database& db, const Drawer& d, const Actor& actor, const std::string& request_id,
                                   std::int64_t counted_minor, const std::string& note, std::int64_t now) {
  InterimCounts out;
  db.transact([&](db::Tx& tx) {
    // Counting the drawer is part of closing it.
    book_once(tx, d, request_id, "interim-count", now, [&](db::Tx& locked, const Settings& s) {
      require(s, "close", actor);
      auto open = open_session_row(locked, d);
      if (!open) throw HttpError(Status::conflict, kClosed);
      if (!s.allow_interim_count) throw HttpError(Status::conflict, kInterimOff);
      // The expected amount is stored with the count, so later entries do not change what the
      // count was compared against.
      const std::int64_t expected = figures_of(locked, open->id).expected();
      require_note(s, counted_minor - expected, note);
      auto next = locked.query(
          "SELECT COALESCE(MAX(seq), 0) + 1 AS next FROM cash_interim_counts WHERE session_id = $1", {open->id});
      locked.exec("INSERT INTO cash_interim_counts (id, restaurant_id, session_id, seq, created_at, counted_by, "
                  "expected_minor, counted_minor, note, request_id) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)",
                  {auth::new_uuid(), d.restaurant_id, open->id, next[0].integer("next"), now, actor.name, expected,
                   counted_minor, note, request_id});
      return std::vector<std::string>{};
    });
    out = interim_counts(tx, d);
  });
  return out;
}

StoredSettings load_settings(db::Database& db, const Drawer& d) {
  StoredSettings out;
  db.transact([&](db::Tx& tx) {
    out = stored_settings(tx, d);
    // Tells the settings page whether a session is open, since deactivating is refused while one
    // is.
    out.open_session = open_session_row(tx, d).has_value();
  });
  return out;
}

StoredSettings save_settings(db::Database& db, const Drawer& d, const Actor& actor, std::int64_t base_version,
                             const Settings& settings, std::int64_t now) {
  StoredSettings out;
  db.transact([&](db::Tx& tx) {
    // Locks first so the version read below cannot change before the UPDATE.
    lock_drawer(tx, d, now);
    auto current = stored_settings(tx, d);
    // Permission comes from the settings already stored, not from the ones being sent, so a save
    // cannot grant itself the right to edit.
    require(current.settings, "editSettings", actor);
    // Optimistic check. A page that loaded version 3 after another save made it 4 gets 409. A
    // drawer never saved is at version 0 once the lock creates its row.
    if (current.version != base_version) throw HttpError(Status::conflict, kSettingsChanged);
    const bool open = open_session_row(tx, d).has_value();
    if (open && !settings.is_active) throw HttpError(Status::conflict, kOpenSession);
    tx.exec("UPDATE cash_drawers SET settings = $3, version = $4, updated_at = $5 "
            "WHERE restaurant_id = $1 AND branch_key = $2",
            {d.restaurant_id, d.branch_key, settings_json(settings).dump(), base_version + 1, now});
    out = {settings, base_version + 1, true, open};
  });
  return out;
}

std::vector<ClosedSession> history(db::Database& db, const Drawer& d, const Actor& actor, std::int64_t from,
                                   std::int64_t to) {
  std::vector<ClosedSession> out;
  db.transact([&](db::Tx& tx) {
    require(stored_settings(tx, d).settings, "viewHistory", actor);
    // A half-open range on opening time, [from, to), and only closed sessions.
    const db::Params range = {d.restaurant_id, d.branch_key, from, to};
    const std::string in_range =
        "s.restaurant_id = $1 AND s.branch_key = $2 AND s.opened_at >= $3 AND s.opened_at < $4 "
        "AND s.closed_at IS NOT NULL";
    std::map<std::string, Figures> figures;
    for (const auto& row : tx.query("SELECT e.session_id, e.type, SUM(e.amount_minor) AS total FROM cash_entries e "
                                    "JOIN cash_sessions s ON s.id = e.session_id WHERE " + in_range +
                                        " GROUP BY e.session_id, e.type",
                                    range)) {
      // Sums every session in the range with one grouped query. A session with no entries gets
      // default-constructed Figures from the map.
      auto& f = figures[row.text("session_id")];
      f = add_to(f, row.text("type"), row.integer("total"));
    }
    for (const auto& row : tx.query("SELECT s.id, s.opened_by, s.closed_by, s.difference_note, s.opened_at, "
                                    "s.closed_at, s.counted_minor FROM cash_sessions s WHERE " + in_range +
                                        " ORDER BY s.opened_at DESC, s.id",
                                    range)) {
      const auto& f = figures[row.text("id")];
      out.push_back({row.text("id"), row.text("opened_by"), row.text("closed_by"), row.text("difference_note"),
                     row.integer("opened_at"), row.integer("closed_at"), f.opening, f.expected(),
                     row.integer("counted_minor")});
    }
  });
  return out;
}

Ledger ledger(db::Database& db, const Drawer& d, const Actor& actor, const std::optional<std::string>& session_id) {
  Ledger out;
  db.transact([&](db::Tx& tx) {
    auto open = open_session_row(tx, d);
    // The open session's own ledger needs no viewHistory right; any other session id does.
    if (session_id && (!open || open->id != *session_id)) {
      require(stored_settings(tx, d).settings, "viewHistory", actor);
      // Session ids are UUIDs; anything else (bytes the database would refuse) is none of ours.
      if (session_id->size() > 64 || !std::all_of(session_id->begin(), session_id->end(), [](unsigned char c) {
            return std::isalnum(c) || c == '-';
          })) {
        throw HttpError(Status::not_found, kSessionNotFound);
      }
      auto rows = tx.query("SELECT id FROM cash_sessions WHERE id = $1 AND restaurant_id = $2 AND branch_key = $3",
                           {*session_id, d.restaurant_id, d.branch_key});
      if (rows.empty()) throw HttpError(Status::not_found, kSessionNotFound);
      out.session_id = *session_id;
    } else if (open) {
      out.session_id = open->id;
      out.open = true;
    } else {
      // With no id given and no open session, the Ledger stays empty.
      return;
    }
    std::int64_t balance = 0;
    for (const auto& e : tx.query("SELECT id, type, description, user_name, amount_minor, created_at "
                                  "FROM cash_entries WHERE session_id = $1 ORDER BY seq",
                                  {*out.session_id})) {
      const std::int64_t amount = e.integer("amount_minor");
      // Running balance in entry order. For example, an opening of 10000, a sale of 2500 and a
      // cash-out stored as -1000 give balances 10000, 12500 and 11500.
      balance += amount;
      out.figures = add_to(out.figures, e.text("type"), amount);
      out.entries.push_back({e.text("id"), e.text("type"), e.text("description"), e.text("user_name"), amount, balance,
                             e.integer("created_at")});
    }
  });
  return out;
}

}  // namespace velmor::cash
