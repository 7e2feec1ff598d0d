-- The computers of a restaurant as they announce themselves, the print routing, and the
-- shared queue of print jobs that the computers claim for their printers.
CREATE TABLE devices (
  restaurant_id TEXT NOT NULL REFERENCES restaurants (id),
  device_id TEXT NOT NULL,
  branch_id TEXT,
  name TEXT NOT NULL,
  -- 1 once a user renamed the computer: later announcements keep that name.
  renamed INTEGER NOT NULL DEFAULT 0,
  platform TEXT NOT NULL,
  printers TEXT NOT NULL,
  is_active INTEGER NOT NULL DEFAULT 1,
  last_seen_at BIGINT NOT NULL,
  removed_at BIGINT,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  PRIMARY KEY (restaurant_id, device_id)
);

CREATE TABLE print_routing (
  restaurant_id TEXT PRIMARY KEY REFERENCES restaurants (id),
  revision BIGINT NOT NULL,
  routing TEXT NOT NULL,
  updated_at BIGINT NOT NULL
);

-- One row per submission, so a repeated request (same event and key) is answered with
-- what the first one made, even when the routing changed in between.
CREATE TABLE print_submissions (
  restaurant_id TEXT NOT NULL REFERENCES restaurants (id),
  event TEXT NOT NULL,
  event_key TEXT NOT NULL,
  targets INTEGER NOT NULL,
  created_at BIGINT NOT NULL,
  PRIMARY KEY (restaurant_id, event, event_key)
);

CREATE TABLE print_jobs (
  id TEXT PRIMARY KEY,
  restaurant_id TEXT NOT NULL REFERENCES restaurants (id),
  event TEXT NOT NULL,
  event_key TEXT NOT NULL,
  kind TEXT NOT NULL,
  device_id TEXT NOT NULL,
  printer_id TEXT NOT NULL,
  status TEXT NOT NULL,
  title TEXT,
  attempts INTEGER NOT NULL,
  error TEXT,
  payload TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  claimed_at BIGINT,
  claim_token TEXT,
  updated_at BIGINT NOT NULL
);

CREATE INDEX print_jobs_by_device ON print_jobs (restaurant_id, device_id, status);
CREATE INDEX print_jobs_by_time ON print_jobs (restaurant_id, created_at);
CREATE INDEX print_jobs_by_claim ON print_jobs (claim_token);
