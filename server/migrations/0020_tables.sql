-- The table service of a restaurant: one zone layout under its own revision, and one
-- row per table with the open ticket (JSON text as the interface sent it, NULL once the
-- table is free) under a per-table revision. Rows are never deleted, so revisions only grow.
CREATE TABLE table_layouts (
  restaurant_id TEXT PRIMARY KEY REFERENCES restaurants (id),
  revision BIGINT NOT NULL,
  zones TEXT NOT NULL,
  updated_at BIGINT NOT NULL
);

CREATE TABLE table_tickets (
  restaurant_id TEXT NOT NULL REFERENCES restaurants (id),
  table_id TEXT NOT NULL,
  revision BIGINT NOT NULL,
  ticket TEXT,
  updated_at BIGINT NOT NULL,
  PRIMARY KEY (restaurant_id, table_id)
);
