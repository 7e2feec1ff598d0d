-- The cash drawer of each branch: its settings, its sessions, the ledger of every booking
-- and the interim counts, plus one key row per money request so that a repeat books nothing.
-- branch_key is the branch id, or '' for a restaurant without branches.

-- One row per drawer. Every booking locks it first, so the bookings of one drawer run
-- one after the other. settings is NULL until the first save (the defaults apply).
CREATE TABLE cash_drawers (
  restaurant_id TEXT NOT NULL REFERENCES restaurants (id),
  branch_key TEXT NOT NULL,
  settings TEXT,
  version BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  PRIMARY KEY (restaurant_id, branch_key)
);

-- Times are business times (a replay's occurredAt). The figures are the sums of the
-- session's ledger entries; a closed session keeps only what was counted.
CREATE TABLE cash_sessions (
  id TEXT PRIMARY KEY,
  restaurant_id TEXT NOT NULL REFERENCES restaurants (id),
  branch_key TEXT NOT NULL,
  opened_by TEXT NOT NULL,
  opened_at BIGINT NOT NULL,
  closed_at BIGINT,
  closed_by TEXT,
  counted_minor BIGINT,
  difference_note TEXT
);
-- At most one open session per drawer, whatever the application does.
CREATE UNIQUE INDEX cash_sessions_one_open ON cash_sessions (restaurant_id, branch_key) WHERE closed_at IS NULL;
CREATE INDEX cash_sessions_by_opening ON cash_sessions (restaurant_id, branch_key, opened_at);

-- seq is the booking order within the session; amount_minor is signed (money out < 0).
CREATE TABLE cash_entries (
  id TEXT PRIMARY KEY,
  restaurant_id TEXT NOT NULL REFERENCES restaurants (id),
  session_id TEXT NOT NULL REFERENCES cash_sessions (id),
  seq BIGINT NOT NULL,
  type TEXT NOT NULL,
  description TEXT NOT NULL,
  user_name TEXT NOT NULL,
  amount_minor BIGINT NOT NULL,
  created_at BIGINT NOT NULL,
  request_id TEXT NOT NULL
);
CREATE UNIQUE INDEX cash_entries_order ON cash_entries (session_id, seq);

CREATE TABLE cash_interim_counts (
  id TEXT PRIMARY KEY,
  restaurant_id TEXT NOT NULL REFERENCES restaurants (id),
  session_id TEXT NOT NULL REFERENCES cash_sessions (id),
  seq BIGINT NOT NULL,
  created_at BIGINT NOT NULL,
  counted_by TEXT NOT NULL,
  expected_minor BIGINT NOT NULL,
  counted_minor BIGINT NOT NULL,
  note TEXT NOT NULL,
  request_id TEXT NOT NULL
);
CREATE UNIQUE INDEX cash_interim_counts_order ON cash_interim_counts (session_id, seq);

-- Inserted first in the transaction that books the request; alerts (a JSON list) are the
-- warnings of that first run, given again to every repeat.
CREATE TABLE cash_requests (
  restaurant_id TEXT NOT NULL REFERENCES restaurants (id),
  request_id TEXT NOT NULL,
  kind TEXT NOT NULL,
  branch_key TEXT NOT NULL,
  alerts TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  PRIMARY KEY (restaurant_id, request_id)
);
